'use strict';

// wsclient: a web client of the remote-call server, for tests and by hand.
//
//   node wsclient.js [OPTIONS] URL STEP...
//
// Connects to URL (ws://HOST:PORT/), offering the sub-protocols of --protocols, and runs the steps
// in order. After the last step it stays --stay milliseconds, still answering what it serves, then
// closes with 1000.
//
// Options:
//   --protocols=LIST  the offered sub-protocols, comma-separated (default "duvevi")
//   --stay=MS         how long to stay after the last step (default 1000)
//   --timeout=MS      gives up after this long in all (default 30000; exit status 1)
//   --brief           prints each arriving text as its kind and size instead of the whole text:
//                     "hello", "RP MID", "RPs COUNT FIRST-LAST" (the replies' Mids), "RC MID",
//                     "RCs COUNT", or "text BYTES" for anything else
//
// Steps (one argument each; IDs are 32 hexadecimal digits, "server" stands for the server's node ID
// from its hello, INTERFACE is an interface ID, INDEX the method's dispatch index, ARGS a JSON array):
//   hello[=ID[,NAME]]                        sends the hello (default: a random ID, name "wsclient")
//                                            and waits for the server's
//   call=NODE,OBJECT,INTERFACE,INDEX[,ARGS]  a call wanting a reply; waits for the reply
//   post=NODE,OBJECT,INTERFACE,INDEX[,ARGS]  a one-way call
//   batch=N,NODE,OBJECT,INTERFACE,INDEX[,ARGS]
//                                            N calls wanting replies in one {"RCs": [...]} text
//                                            (Mids 1..N); waits until all N replies arrived
//   serve=OBJECT[,VALUE]                     answers the server's calls on OBJECT that want a reply,
//                                            with VALUE (JSON) or, without it, the first argument
//   send=TEXT                                sends the text as it is
//   wait=MS                                  waits
//   pause                                    stops reading from the connection (the server's sends
//                                            back up)
//   close                                    closes with 1000 now
//
// Output, one line each: "protocol NAME" once open; every arriving text as "message TEXT" (or its
// --brief form); "served MID" for every reply sent to a server call, "unserved MID" for a call that
// wants a reply on an object not served; "closed CODE" at the end. The client's own calls are
// numbered 1, 2, ... in the order they are sent. Exit status: 0 when the connection opened (however
// it ended), 2 when it never opened, 1 when the time-out ended it.
//
// Example: node wsclient.js ws://127.0.0.1:45000/ hello \
//   call=server,<factory object>,<factory interface>,0

const crypto = require('crypto');
const WebSocket = require('ws');

const options = { protocols: 'duvevi', stay: 1000, timeout: 30000, brief: false };
const args = process.argv.slice(2);
while (args.length > 0 && args[0].startsWith('--')) {
  const [name, value] = args.shift().slice(2).split(/=(.*)/s);
  if (name === 'brief')
    options.brief = true;
  else if (name in options)
    options[name] = name === 'protocols' ? value : Number(value);
  else
    usage(`unknown option --${name}`);
}
const url = args.shift();
if (!url)
  usage('no URL');
const steps = args;

function usage(problem) {
  console.error(`wsclient: ${problem}; see the top of wsclient.js`);
  process.exit(3);
}

setTimeout(() => {
  console.log('timed out');
  process.exit(1);
}, options.timeout).unref();

let opened = false;
let myID = crypto.randomBytes(16).toString('hex').toUpperCase();
let serverID = '';
let nextMid = 0;
const served = new Map(); // object ID (upper case) -> reply value, undefined: the first argument
let waitingFor = null; // { kind: 'hello' } or { kind: 'replies', mids: Set }

const socket = new WebSocket(url, options.protocols.split(',').filter((name) => name), {
  perMessageDeflate: false,
});

function fields(text, count) {
  // The first count-1 comma-separated fields, then the rest (ARGS may hold commas).
  const parts = text.split(',');
  return [...parts.slice(0, count - 1), parts.slice(count - 1).join(',') || undefined];
}

function nodeOf(text) {
  return text === 'server' ? serverID : text;
}

function callRecord(mid, node, object, iid, index, flags, argsText) {
  const call = {
    Mid: mid,
    S: myID,
    Ref: { nodeID: nodeOf(node), objectID: object },
    Message: { iid, dispatchID: Number(index), flags },
  };
  if (argsText !== undefined) {
    call.Args = JSON.parse(argsText);
    call.RefArgs = call.Args.map(() => 0);
  }
  return call;
}

function runStep(step) {
  const [name, value = ''] = step.split(/=(.*)/s);
  switch (name) {
  case 'hello': {
    const [id, helloName] = value ? fields(value, 2) : [];
    if (id)
      myID = id;
    waitingFor = { kind: 'hello' };
    socket.send(`${myID}\n${helloName || 'wsclient'}`);
    return;
  }
  case 'call':
  case 'post': {
    const [node, object, iid, index, argsText] = fields(value, 5);
    const mid = ++nextMid;
    socket.send(JSON.stringify({ RC: callRecord(mid, node, object, iid, index, name === 'call' ? 1 : 0, argsText) }));
    if (name === 'call')
      waitingFor = { kind: 'replies', mids: new Set([mid]) };
    else
      setImmediate(next);
    return;
  }
  case 'batch': {
    const [count, node, object, iid, index, argsText] = fields(value, 6);
    const calls = [];
    const mids = new Set();
    for (let i = 0; i < Number(count); ++i) {
      const mid = ++nextMid;
      mids.add(mid);
      calls.push({ RC: callRecord(mid, node, object, iid, index, 1, argsText) });
    }
    waitingFor = { kind: 'replies', mids };
    socket.send(JSON.stringify({ RCs: calls }));
    return;
  }
  case 'serve': {
    const [object, reply] = fields(value, 2);
    served.set(object.toUpperCase(), reply === undefined ? undefined : JSON.parse(reply));
    setImmediate(next);
    return;
  }
  case 'send':
    socket.send(value);
    setImmediate(next);
    return;
  case 'wait':
    setTimeout(next, Number(value));
    return;
  case 'pause':
    socket._socket.pause(); // the TCP stream: nothing more is read from the server
    setImmediate(next);
    return;
  case 'close':
    socket.close(1000);
    return;
  default:
    console.log(`unknown step ${step}`);
    socket.close(1000);
  }
}

let stepIndex = 0;
function next() {
  if (stepIndex < steps.length) {
    runStep(steps[stepIndex++]);
  } else if (stepIndex++ === steps.length) {
    setTimeout(() => socket.close(1000), options.stay);
  }
}

function brief(text, record) {
  if (!record)
    return `text ${Buffer.byteLength(text)}`;
  if ('uid' in record)
    return 'hello';
  if (record.RP)
    return `RP ${record.RP.Mid}`;
  if (record.RPs) {
    const mids = record.RPs.map((reply) => reply.Mid);
    return `RPs ${mids.length} ${mids[0]}-${mids[mids.length - 1]}`;
  }
  if (record.RC)
    return `RC ${record.RC.Mid}`;
  if (record.RCs)
    return `RCs ${record.RCs.length}`;
  return `text ${Buffer.byteLength(text)}`;
}

function serve(call) {
  if (!(call.Message.flags & 1))
    return;
  const object = String(call.Ref.objectID).toUpperCase();
  if (!served.has(object)) {
    console.log(`unserved ${call.Mid}`);
    return;
  }
  const value = served.get(object);
  const returnValue = value === undefined ? (call.Args || [null])[0] : value;
  socket.send(JSON.stringify({ RP: { Mid: call.Mid, returnValue } }));
  console.log(`served ${call.Mid}`);
}

socket.on('open', () => {
  opened = true;
  console.log(`protocol ${socket.protocol}`);
  next();
});

socket.on('message', (data) => {
  const text = data.toString('utf8');
  let record = null;
  try {
    record = JSON.parse(text);
  } catch (error) {
    // Printed as it came.
  }
  console.log(options.brief ? brief(text, record) : `message ${text}`);
  if (!record || typeof record !== 'object')
    return;
  if (record.RC)
    serve(record.RC);
  for (const call of record.RCs || [])
    serve(call);
  if (waitingFor && waitingFor.kind === 'hello' && 'uid' in record) {
    serverID = record.uid;
    waitingFor = null;
    next();
  }
  const replies = record.RP ? [record.RP] : record.RPs || [];
  if (waitingFor && waitingFor.kind === 'replies') {
    for (const reply of replies)
      waitingFor.mids.delete(reply.Mid);
    if (waitingFor.mids.size === 0) {
      waitingFor = null;
      next();
    }
  }
});

socket.on('error', (error) => console.log(`error ${error.message}`));
socket.on('close', (code) => {
  console.log(`closed ${code}`);
  process.exit(opened ? 0 : 2);
});
