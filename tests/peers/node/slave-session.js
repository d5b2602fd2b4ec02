'use strict';

// node slave-session.js URL NODE_ID STEPS_JSON
// A web client that runs a scripted session against the remote-call server and serves objects of
// its own that the server calls (a slave, an update target). Sends the hello (NODE_ID, name "Slave
// Client"), prints "hello TEXT" for the server hello, then runs the steps in order, each once the
// previous one was answered:
//   a call, as call-session.js runs it
//   {"serve": "OBJECT HEX", "reply": VALUE}  answers the server's calls on that object with VALUE;
//                                            without "reply" the calls are never answered
//   {"waitCalls": N, "timeout": MS}          waits until N calls to served objects came, or the time
//                                            passed; prints "step I calls COUNT"
//   {"pause": MS}                            prints "step I paused" and waits
// The arguments are those of call-session.js.
// Prints what call-session.js prints but for the calls it was sent: "served OBJECT DISPATCH ARGS"
// for every call to a served object (answered or not) instead. Gives up after 60 s.

const { callsOf, idText, runSession } = require('./session');

const [url, nodeID, stepsText] = process.argv.slice(2);
const served = new Map(); // object ID (upper case) -> { reply } (reply undefined: never answered)
let servedCalls = 0;
let callWaiter = null;

const session = runSession({
  url,
  nodeID,
  steps: JSON.parse(stepsText || '[]'),
  name: 'Slave Client',
  timeoutMs: 60000,
  extraSteps: {
    serve: (step, index, next) => {
      served.set(step.serve.toUpperCase(), { reply: step.reply });
      setImmediate(next);
    },
    waitCalls: (step, index, next) => {
      const done = () => {
        clearTimeout(callWaiter.timer);
        callWaiter = null;
        console.log(`step ${index} calls ${servedCalls}`);
        next();
      };
      callWaiter = { count: step.waitCalls, done, timer: setTimeout(() => done(), step.timeout || 10000) };
      if (servedCalls >= step.waitCalls)
        done();
    },
  },
  onCalls: (document) => callsOf(document).forEach(serve),
});

function serve(call) {
  const object = String(idText(call.Ref && call.Ref.objectID)).toUpperCase();
  const entry = served.get(object);
  if (!entry)
    return;
  console.log(`served ${object} ${call.Message.dispatchID} ${JSON.stringify(call.Args || [])}`);
  ++servedCalls;
  if ((call.Message.flags & 1) && entry.reply !== undefined)
    session.answer(call.Mid, entry.reply);
  if (callWaiter && servedCalls >= callWaiter.count)
    callWaiter.done();
}
