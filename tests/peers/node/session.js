'use strict';

// What the Node clients of the remote-call server share: the connection and its framing, and the
// scripted session that call-session.js and slave-session.js run.
//
// A client connects with the sub-protocol "duvevi" and says hello (its node ID and its name on two
// lines); the server's first text is its hello, a JSON object whose "uid" is the server's node ID.
// Then both sides send JSON texts: a call {"RC": {Mid, S, Ref: {nodeID, objectID}, Message: {iid,
// dispatchID, flags}, Args}} (flags 1: a reply wanted), several calls {"RCs": [...]}, a reply
// {"RP": {Mid, ReturnValue}} (the client answers with "returnValue") or several {"RPs": [...]}.

const WebSocket = require('ws');

const FACTORY_IID = 'FA36374D30D84D048E455B892F1D3905';
const FACTORY_OBJECT_ID = '6CAC338F10CE4B7BA2782F2BFA803E56';

// Prints "timed out" and ends the process with 1 once the time passed.
function giveUpAfter(ms) {
  setTimeout(() => {
    console.log('timed out');
    process.exit(1);
  }, ms).unref();
}

// An ID as the call record writes it: a text of 32 hexadecimal digits ({"GUID": ...} in replies).
function idText(id) {
  return id && typeof id === 'object' ? id.GUID : id;
}

// The replies a document holds (alone or several in one text).
function repliesOf(document) {
  return document.RPs || (document.RP ? [document.RP] : []);
}

// The calls a document holds (alone or several in one text, each plain or as {"RC": ...}).
function callsOf(document) {
  return (document.RCs || (document.RC ? [document.RC] : [])).map((record) => record.RC || record);
}

// Opens a connection to the server at the URL and says hello as the node with the name.
// handlers.hello(serverID, text) runs once the server's hello came (serverID undefined when it is
// no JSON object); handlers.message(document, text, arrivedNs) for every text after it (document:
// the text read as JSON, null when it is none; arrivedNs: when it arrived, process.hrtime.bigint()
// before anything else was done with it); handlers.close(code) at the end.
// Errors print "error MESSAGE". Returns the connection: send(call) sends a call record, answer(mid,
// value) a reply, greeted() tells whether the hello came.
function connect(url, nodeID, name, handlers) {
  const socket = new WebSocket(url, ['duvevi'], { perMessageDeflate: false });
  let greeted = false;
  socket.on('open', () => socket.send(`${nodeID}\n${name}`));
  socket.on('message', (data) => {
    const arrivedNs = process.hrtime.bigint();
    const text = data.toString('utf8');
    if (greeted) {
      let document = null;
      try {
        document = JSON.parse(text);
      } catch (error) {
        document = null;
      }
      handlers.message(document, text, arrivedNs);
      return;
    }
    greeted = true;
    let serverID;
    try {
      serverID = JSON.parse(text).uid;
    } catch (error) {
      serverID = undefined;
    }
    handlers.hello(serverID, text);
  });
  socket.on('error', (error) => console.log(`error ${error.message}`));
  socket.on('close', (code) => handlers.close(code));
  return {
    socket,
    greeted: () => greeted,
    send: (call) => socket.send(JSON.stringify({ RC: call })),
    answer: (mid, value) => socket.send(JSON.stringify({ RP: { Mid: mid, returnValue: value } })),
  };
}

// A call record of the sender to the target ({nodeID, objectID}).
function callRecord(mid, sender, target, iid, dispatchID, args, replyWanted) {
  return {
    Mid: mid,
    S: sender,
    Ref: { nodeID: target.nodeID, objectID: target.objectID },
    Message: { iid, dispatchID, flags: replyWanted ? 1 : 0 },
    Args: args,
  };
}

// Runs the steps of a scripted session (see call-session.js for the steps and what it prints) as
// the node with the name, giving up after timeoutMs. extraSteps maps a step's key to what runs it:
// (step, index, next) with next() going on to the following step. onCalls(document, text) sees
// every text after the hello that holds calls of the server's.
function runSession({ url, nodeID, steps, name, timeoutMs, extraSteps = {}, onCalls = () => {} }) {
  const saved = {};
  let serverID = null;
  let next = 0;
  let waiting = null;
  giveUpAfter(timeoutMs);

  const referenceOf = (reference) => ({ nodeID: idText(reference.nodeID), objectID: idText(reference.objectID) });

  function argumentOf(value) {
    if (value && typeof value === 'object' && !Array.isArray(value)) {
      if (value.$ref !== undefined)
        return { reference: referenceOf(saved[value.$ref]) };
      if (value.$uid !== undefined)
        return { _cID: 'CmUID', GUID: value.$uid };
      if (value.$server !== undefined)
        return { reference: { nodeID: serverID, objectID: value.$server } };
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
      connection.socket.close(1000);
      return;
    }
    const index = next++;
    const step = steps[index];
    if (step.pause !== undefined) {
      console.log(`step ${index} paused`);
      setTimeout(runNext, step.pause);
      return;
    }
    const extra = Object.keys(extraSteps).find((key) => step[key] !== undefined);
    if (extra) {
      extraSteps[extra](step, index, runNext);
      return;
    }
    let target = step.ref;
    if (!target)
      target = step.target === 'factory' ? { nodeID: serverID, objectID: FACTORY_OBJECT_ID } : referenceOf(saved[step.target]);
    connection.send(callRecord(index + 1, step.sender || nodeID, target, step.iid, step.dispatchID,
      (step.args || []).map(argumentOf), !step.oneWay));
    if (step.oneWay) {
      console.log(`step ${index} sent`);
      setTimeout(runNext, 300);
    } else {
      waiting = { index, step };
    }
  }

  function replied(value) {
    console.log(`step ${waiting.index} reply ${JSON.stringify(value === undefined ? null : value)}`);
    if (waiting.step.save && value && typeof value === 'object')
      saved[waiting.step.save] = value;
    if (waiting.step.save && Array.isArray(value))
      value.forEach((element, at) => (saved[waiting.step.save + at] = element));
    waiting = null;
    runNext();
  }

  const connection = connect(url, nodeID, name, {
    hello: (uid, text) => {
      console.log(`hello ${text}`);
      serverID = uid;
      runNext();
    },
    message: (document, text) => {
      if (!document)
        return;
      if (document.RC || document.RCs)
        onCalls(document, text);
      const reply = repliesOf(document).find((record) => waiting && record.Mid === waiting.index + 1);
      if (reply)
        replied(reply.ReturnValue);
    },
    close: () => {
      if (waiting)
        console.log(`step ${waiting.index} closed`);
      console.log('closed');
      process.exit(connection.greeted() ? 0 : 2);
    },
  });
  return connection;
}

module.exports = {
  FACTORY_IID,
  FACTORY_OBJECT_ID,
  callRecord,
  callsOf,
  connect,
  giveUpAfter,
  idText,
  repliesOf,
  runSession,
};
