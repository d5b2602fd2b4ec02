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
// A step {"pause": MS} prints "step N paused" and waits that long before the next step (the
// connection stays open).
// In "args", {"$ref": "name"} stands for the saved reference, {"$uid": "HEX"} for an ID object,
// {"$server": "OBJECT HEX"} for a reference to that object of the server's node, {"$mine": "OBJECT
// HEX", "iid": HEX} for a reference to one of this client's objects (answering that interface) and
// {"$text": "T", "repeat": N, "tail": "U"} for T N times then U (texts too long for a command line).
// Prints "step N reply JSON" (the reply's return value), "step N sent" for a one-way call, or
// "step N closed" when the connection ended instead (the steps after it are not run), and
// "call TEXT" for every call the server sends.
// Exits 0 when the hello was answered; gives up after 30 s.

const { runSession } = require('./session');

const [url, nodeID, stepsText] = process.argv.slice(2);
runSession({
  url,
  nodeID,
  steps: JSON.parse(stepsText || '[]'),
  name: 'Session Client',
  timeoutMs: 30000,
  onCalls: (document, text) => console.log(`call ${text}`),
});
