'use strict';

// node remote-client.js URL TEXT...
// A web client of the remote-call server: offers the sub-protocols of WS_PROTOCOLS (comma-separated,
// default "duvevi"), prints "protocol NAME" once open, sends the first text, and each further text
// once a message arrived. Prints every message as "message TEXT" and the end as "closed CODE".
// After the last text it stays WS_STAY_MS milliseconds (default 1000) without answering anything,
// then closes. With WS_ANSWER set, every call that arrives as {"RC": ...} wanting a reply is answered
// with {"RP": {"Mid": its Mid, "returnValue": WS_ANSWER as a number}}. Exits 0 when the connection
// opened; gives up after 30 s.

const WebSocket = require('ws');

const [url, ...texts] = process.argv.slice(2);
const offered = (process.env.WS_PROTOCOLS || 'duvevi').split(',').filter((name) => name);
const stayMs = Number(process.env.WS_STAY_MS || 1000);
let opened = false;
let next = 0;

setTimeout(() => {
  console.log('timed out');
  process.exit(1);
}, 30000).unref();

const socket = new WebSocket(url, offered, { perMessageDeflate: false });

function sendNext() {
  if (next < texts.length) {
    socket.send(texts[next++]);
    if (next === texts.length)
      setTimeout(() => socket.close(1000), stayMs);
  }
}

socket.on('open', () => {
  opened = true;
  console.log(`protocol ${socket.protocol}`);
  texts.length > 0 ? sendNext() : setTimeout(() => socket.close(1000), stayMs);
});
const answer = process.env.WS_ANSWER;
socket.on('message', (data) => {
  const text = data.toString('utf8');
  console.log(`message ${text}`);
  if (answer !== undefined && text.startsWith('{"RC":')) {
    const call = JSON.parse(text).RC;
    if (call.Message.flags & 1)
      socket.send(JSON.stringify({ RP: { Mid: call.Mid, returnValue: Number(answer) } }));
  }
  sendNext();
});
socket.on('error', (error) => console.log(`error ${error.message}`));
socket.on('close', (code) => {
  console.log(`closed ${code}`);
  process.exit(opened ? 0 : 2);
});
