'use strict';

// node slave-session.js URL NODE_ID STEPS_JSON
// A web client that runs a scripted session against the remote-call server and serves objects of
// its own that the server calls (a slave, an update target). Sends the hello (NODE_ID, name "Slave
// Client"), prints "hello TEXT" for the server hello, then runs the steps in order, each once the
// previous one was answered:
//   a call:   {"target": "factory" | a name saved earlier, "iid": HEX, "dispatchID": N, "args": [...],
//              "oneWay": true (no reply wanted), "save": "name" (keeps the reference a reply returns)}
//   {"serve": "OBJECT HEX", "reply": VALUE}  answers the server's calls on that object with VALUE;
//                                            without "reply" the calls are never answered
//   {"waitCalls": N, "timeout": MS}          waits until N calls to served objects came, or the time
//                                            passed; prints "step I calls COUNT"
//   {"pause": MS}                            waits
// In "args", {"$ref": "name"} stands for the saved reference, {"$uid": "HEX"} for an ID object and
// {"$text": "T", "repeat": N, "tail": "U"} for T N times then U (texts too long for a command line),
// {"$mine": "OBJECT HEX", "iid": HEX} for a reference to one of this client's objects (answering
// that interface).
// Prints "step N reply JSON", "step N sent" for a one-way call, "served OBJECT DISPATCH ARGS" for
// every call to a served object (answered or not), "closed" at the end. Gives up after 60 s.

const WebSocket = require('ws');

const [url, nodeID, stepsText] = process.argv.slice(2);
const steps = JSON.parse(stepsText || '[]');
const factoryObjectID = '6CAC338F10CE4B7BA2782F2BFA803E56';
const saved = {};
const served = new Map(); // object ID (upper case) -> { reply } (reply undefined: never answered)
let servedCalls = 0;
let callWaiter = null;
let serverID = null;
let greeted = false;
let next = 0;
let waiting = null;

setTimeout(() => {
  console.log('timed out');
  process.exit(1);
}, 60000).unref();

const socket = new WebSocket(url, ['duvevi'], { perMessageDeflate: false });

function idText(id) {
  return id && typeof id === 'object' ? id.GUID : id;
}

function referenceOf(reference) {
  return { nodeID: idText(reference.nodeID), objectID: idText(reference.objectID) };
}

function argumentOf(value) {
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    if (value.$ref !== undefined)
      return { reference: referenceOf(saved[value.$ref]) };
    if (value.$uid !== undefined)
      return { _cID: 'CmUID', GUID: value.$uid };
    if (value.$text !== undefined)
      return value.$text.repeat(value.repeat || 1) + (value.tail || '');
    if (value.$mine !== undefined) {
      const reference = { nodeID, objectID: value.$mine };
      if (value.iid)
        reference.typeInfo = [value.iid];
      return { reference };
    }
  }
  return value;
}

function runNext() {
  if (next >= steps.length) {
    socket.close(1000);
    return;
  }
  const index = next++;
  const step = steps[index];
  if (step.pause !== undefined) {
    setTimeout(runNext, step.pause);
    return;
  }
  if (step.serve !== undefined) {
    served.set(step.serve.toUpperCase(), { reply: step.reply });
    setImmediate(runNext);
    return;
  }
  if (step.waitCalls !== undefined) {
    const done = () => {
      clearTimeout(callWaiter.timer);
      callWaiter = null;
      console.log(`step ${index} calls ${servedCalls}`);
      runNext();
    };
    callWaiter = { count: step.waitCalls, done, timer: setTimeout(() => done(), step.timeout || 10000) };
    if (servedCalls >= step.waitCalls)
      done();
    return;
  }
  const target = step.target === 'factory' ? { nodeID: serverID, objectID: factoryObjectID } : referenceOf(saved[step.target]);
  const call = {
    Mid: index + 1,
    S: nodeID,
    Ref: target,
    Message: { iid: step.iid, dispatchID: step.dispatchID, flags: step.oneWay ? 0 : 1 },
    Args: (step.args || []).map(argumentOf),
  };
  socket.send(JSON.stringify({ RC: call }));
  if (step.oneWay) {
    console.log(`step ${index} sent`);
    setTimeout(runNext, 300);
  } else {
    waiting = { index, step };
  }
}

function serve(call) {
  const object = String(idText(call.Ref && call.Ref.objectID)).toUpperCase();
  const entry = served.get(object);
  if (!entry)
    return;
  console.log(`served ${object} ${call.Message.dispatchID} ${JSON.stringify(call.Args || [])}`);
  ++servedCalls;
  if ((call.Message.flags & 1) && entry.reply !== undefined)
    socket.send(JSON.stringify({ RP: { Mid: call.Mid, returnValue: entry.reply } }));
  if (callWaiter && servedCalls >= callWaiter.count)
    callWaiter.done();
}

socket.on('open', () => socket.send(`${nodeID}\nSlave Client`));
socket.on('message', (data) => {
  const text = data.toString('utf8');
  if (!greeted) {
    greeted = true;
    console.log(`hello ${text}`);
    serverID = JSON.parse(text).uid;
    runNext();
    return;
  }
  let document;
  try {
    document = JSON.parse(text);
  } catch (error) {
    return;
  }
  if (document.RC)
    serve(document.RC);
  for (const record of document.RCs || [])
    serve(record.RC || record);
  if (!document.RP || !waiting || document.RP.Mid !== waiting.index + 1)
    return;
  const value = document.RP.ReturnValue;
  console.log(`step ${waiting.index} reply ${JSON.stringify(value === undefined ? null : value)}`);
  if (waiting.step.save && value && typeof value === 'object')
    saved[waiting.step.save] = value;
  waiting = null;
  runNext();
});
socket.on('error', (error) => console.log(`error ${error.message}`));
socket.on('close', () => {
  if (waiting)
    console.log(`step ${waiting.index} closed`);
  console.log('closed');
  process.exit(greeted ? 0 : 2);
});
