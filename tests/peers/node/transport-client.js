'use strict';

// transport-client: a web client that drives the server's transport device and serves its own
// transport slaves and displays, for tests and by hand.
//
//   node transport-client.js URL NODE_ID STEPS_JSON
//
// Says hello (NODE_ID, name "Transport Client"; prints "hello SERVER_NODE_ID"), creates one
// transport device through the remote factory (prints "transport made OBJECT_ID"), then runs the
// steps in order, each once the previous one was answered:
//   {"call": N, "args": [...]}        method N of the transport device, a reply wanted: prints
//                                      "reply N VALUE" (VALUE as JSON)
//   {"post": N, "args": [...]}        the same one-way
//   {"display": NAME} / {"removeDisplay": NAME}
//                                      registers / drops a display object of this client (method 31 / 32)
//   {"slave": NAME, "value": X} / {"removeSlave": NAME}
//                                      registers a slave with X (method 28) / drops it (method 29)
//   {"value": NAME, "save": KEY}      the named transport value (method 30): prints "value NAME
//                                      null" or "value NAME object" and keeps it under KEY
//   {"valueCall": KEY, "method": N, "args": [...]}
//                                      method N of the kept value, a reply wanted: "valueReply N VALUE"
//   {"pause": MS}                     waits
//   {"stopReading": true}             reads nothing more from the connection (the server's sends back up)
//   {"clock": true}                   prints "clock HELLO_EPOCH_MS AT_MS": when the hello came on the
//                                      machine's clock (so that clients' times compare) and now
//   {"exit": true}                    ends the process at once, without closing (a killed client)
// Every call the server makes on this client's objects prints one line:
//   "called NAME METHOD ARGS_JSON AT_MS" (AT_MS: milliseconds since the hello), and each text that
// holds calls "text KIND COUNT AT_MS" before them (KIND "RC" or "RCs").
// After the last step the client closes with 1000 and prints "closed CODE". Gives up after 60 s.

const crypto = require('crypto');
const { FACTORY_IID, FACTORY_OBJECT_ID, callRecord, callsOf, connect, giveUpAfter, repliesOf } = require('./session');

const TRANSPORT_IID = '7E64890CFA5C4ECBB37AD80665A86C99';
const SLAVE_IID = '6B0B97AF06AF4326B6FA6FDC86B8C1D5';
const DISPLAY_IID = '3AC992D6E18841DDBFCBD653B92447D4';
const VALUE_IID = 'F76320F701FF4C458839C5FDAF339176';

const [url, nodeID, stepsText] = process.argv.slice(2);
const steps = JSON.parse(stepsText || '[]');
let serverID = '';
let transport = null;
let started = 0;
let nextMid = 1;
let waiting = null; // { mid, done(value) }
let stepIndex = 0;
const objects = new Map(); // object ID -> name
const idsByName = new Map();
const values = new Map();

giveUpAfter(60000);

function idOf(value) {
  if (typeof value === 'string')
    return value.toUpperCase();
  if (value && typeof value === 'object' && typeof value.GUID === 'string')
    return value.GUID.toUpperCase();
  return '';
}

function objectOf(name, iid) {
  if (!idsByName.has(name)) {
    const id = crypto.randomBytes(16).toString('hex').toUpperCase();
    idsByName.set(name, id);
    objects.set(id, name);
  }
  return { reference: { nodeID, objectID: idsByName.get(name), typeInfo: [iid] } };
}

function send(target, iid, dispatchID, args, replyWanted, done) {
  const mid = nextMid++;
  const call = callRecord(mid, nodeID, { nodeID: idOf(target.nodeID), objectID: idOf(target.objectID) }, iid,
    dispatchID, args, replyWanted);
  call.RefArgs = args.map(() => 0);
  connection.send(call);
  if (replyWanted)
    waiting = { mid, done };
  else
    setTimeout(runNext, 100);
}

function runNext() {
  if (stepIndex >= steps.length) {
    connection.socket.close(1000);
    return;
  }
  const step = steps[stepIndex++];
  if (step.call !== undefined)
    send(transport, TRANSPORT_IID, step.call, step.args || [], true, (value) => {
      console.log(`reply ${step.call} ${JSON.stringify(value === undefined ? null : value)}`);
      runNext();
    });
  else if (step.post !== undefined)
    send(transport, TRANSPORT_IID, step.post, step.args || [], false);
  else if (step.display !== undefined)
    send(transport, TRANSPORT_IID, 31, [objectOf(step.display, DISPLAY_IID)], false);
  else if (step.removeDisplay !== undefined)
    send(transport, TRANSPORT_IID, 32, [objectOf(step.removeDisplay, DISPLAY_IID)], false);
  else if (step.slave !== undefined)
    send(transport, TRANSPORT_IID, 28, [objectOf(step.slave, SLAVE_IID), step.value || 0], false);
  else if (step.removeSlave !== undefined)
    send(transport, TRANSPORT_IID, 29, [objectOf(step.removeSlave, SLAVE_IID)], false);
  else if (step.value !== undefined)
    send(transport, TRANSPORT_IID, 30, [step.value], true, (value) => {
      const found = value && typeof value === 'object' && idOf(value.objectID);
      console.log(`value ${step.value} ${found ? 'object' : 'null'}`);
      if (found && step.save)
        values.set(step.save, value);
      runNext();
    });
  else if (step.valueCall !== undefined)
    send(values.get(step.valueCall), VALUE_IID, step.method, step.args || [], true, (value) => {
      console.log(`valueReply ${step.method} ${JSON.stringify(value === undefined ? null : value)}`);
      runNext();
    });
  else if (step.pause !== undefined)
    setTimeout(runNext, step.pause);
  else if (step.stopReading)
    connection.socket._socket.pause(), setImmediate(runNext);
  else if (step.clock)
    console.log(`clock ${started} ${Date.now() - started}`), setImmediate(runNext);
  else if (step.exit)
    process.exit(0);
  else
    throw new Error(`unknown step ${JSON.stringify(step)}`);
}

function called(call) {
  const name = objects.get(idOf(call.Ref && call.Ref.objectID)) || '?';
  const message = call.Message || {};
  console.log(`called ${name} ${message.dispatchID} ${JSON.stringify(call.Args || [])} ${Date.now() - started}`);
  if (message.flags & 1)
    connection.answer(call.Mid, 0);
}

const connection = connect(url, nodeID, 'Transport Client', {
  hello: (uid) => {
    serverID = uid;
    started = Date.now();
    console.log(`hello ${idOf(serverID)}`);
    send({ nodeID: serverID, objectID: FACTORY_OBJECT_ID }, FACTORY_IID, 1, [{ _cID: 'CmUID', GUID: TRANSPORT_IID }],
      true, (value) => {
        transport = value;
        console.log(value && idOf(value.objectID) ? `transport made ${idOf(value.objectID)}` : 'transport missing');
        runNext();
      });
  },
  message: (record, text) => {
    if (!record) {
      console.log(`text ${text}`);
      return;
    }
    if (record.RC)
      console.log(`text RC 1 ${Date.now() - started}`);
    if (record.RCs)
      console.log(`text RCs ${record.RCs.length} ${Date.now() - started}`);
    callsOf(record).forEach(called);
    for (const reply of repliesOf(record)) {
      if (waiting && reply.Mid === waiting.mid) {
        const { done } = waiting;
        waiting = null;
        done(reply.ReturnValue);
      }
    }
  },
  close: (code) => {
    console.log(`closed ${code}`);
    process.exit(serverID ? 0 : 2);
  },
});
