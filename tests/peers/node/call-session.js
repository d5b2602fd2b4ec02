'use strict';

// node call-session.js URL NODE_ID STEPS_JSON
// A web client that runs a scripted session against the remote-call server: sends the hello
// (NODE_ID, name "Session Client"), prints "hello TEXT" for the server hello, then runs the steps in
// order, each once the previous one was answered. A step is a call:
//   {"target": "factory" | a name saved earlier (or "ref": {"nodeID": HEX, "objectID": HEX}),
//    "iid": "32 HEX DIGITS", "dispatchID": N,
//    "args": [...], "oneWay": true (no reply wanted), "sender": "HEX" (the "S" member; default
//    NODE_ID), "save": "name" (keeps the reference a reply returns; of a list reply, the list's
//    references as "name0", "name1", ...)}
// A step {"pause": MS} waits that long before the next step (the connection stays open).
// In "args", {"$ref": "name"} stands for the saved reference, {"$uid": "HEX"} for an ID object and
// {"$server": "OBJECT HEX"} for a reference to that object of the server's node.
// Prints "step N reply JSON" (the reply's return value), "step N sent" for a one-way call, or
// "step N closed" when the connection ended instead (the steps after it are not run), and
// "call TEXT" for every call the server sends.
// Exits 0 when the hello was answered; gives up after 30 s.

const WebSocket = require('ws');

const [url, nodeID, stepsText] = process.argv.slice(2);
const steps = JSON.parse(stepsText || '[]');
const factoryObjectID = '6CAC338F10CE4B7BA2782F2BFA803E56';
const saved = {};
let serverID = null;
let greeted = false;
let next = 0;
let waiting = null;

setTimeout(() => {
  console.log('timed out');
  process.exit(1);
}, 30000).unref();

const socket = new WebSocket(url, ['duvevi'], { perMessageDeflate: false });

// An ID as the call record writes it: a text of 32 hexadecimal digits ({"GUID": ...} in replies).
function idText(id) {
  return id && typeof id === 'object' ? id.GUID : id;
}

function referenceOf(saved) {
  return { nodeID: idText(saved.nodeID), objectID: idText(saved.objectID) };
}

function argumentOf(value) {
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    if (value.$ref !== undefined) {
      const reference = saved[value.$ref];
      return { reference: referenceOf(reference) };
    }
    if (value.$uid !== undefined)
      return { _cID: 'CmUID', GUID: value.$uid };
    if (value.$server !== undefined)
      return { reference: { nodeID: serverID, objectID: value.$server } };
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
    console.log(`step ${index} paused`);
    setTimeout(runNext, step.pause);
    return;
  }
  let target = step.ref;
  if (!target)
    target = step.target === 'factory' ? { nodeID: serverID, objectID: factoryObjectID } : referenceOf(saved[step.target]);
  const call = {
    Mid: index + 1,
    S: step.sender || nodeID,
    Ref: { nodeID: target.nodeID, objectID: target.objectID },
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

socket.on('open', () => socket.send(`${nodeID}\nSession Client`));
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
  if (document.RC || document.RCs)
    console.log(`call ${text}`);
  // Replies come alone or several in one message.
  const reply = (document.RPs || (document.RP ? [document.RP] : [])).find((record) => waiting && record.Mid === waiting.index + 1);
  if (!reply)
    return;
  const value = reply.ReturnValue;
  console.log(`step ${waiting.index} reply ${JSON.stringify(value === undefined ? null : value)}`);
  if (waiting.step.save && value && typeof value === 'object')
    saved[waiting.step.save] = value;
  if (waiting.step.save && Array.isArray(value))
    value.forEach((element, at) => (saved[waiting.step.save + at] = element));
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
