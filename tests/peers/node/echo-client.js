'use strict';

// node echo-client.js URL SIZE...
// Sends one text message of each size in bytes (see text-of-bytes.js), waits for its echo and
// prints "SIZE identical" or "SIZE differs", then closes and prints "closed CODE". Exits 0 only
// when every echo was identical and the close handshake finished; gives up after 30 s.

const WebSocket = require('ws');
const { textOfBytes } = require('./text-of-bytes');

const [url, ...sizeArguments] = process.argv.slice(2);
const sizes = sizeArguments.map(Number);
let failed = false;

setTimeout(() => {
  console.log('timed out');
  process.exit(1);
}, 30000).unref();

const socket = new WebSocket(url, { perMessageDeflate: false });
let next = 0;
let sent = '';

function sendNext() {
  sent = textOfBytes(sizes[next]);
  socket.send(sent);
}

socket.on('open', () => (sizes.length > 0 ? sendNext() : socket.close(1000)));
socket.on('message', (data, isBinary) => {
  const same = !isBinary && data.toString('utf8') === sent && data.length === sizes[next];
  console.log(`${sizes[next]} ${same ? 'identical' : 'differs'}`);
  failed = failed || !same;
  if (++next < sizes.length)
    sendNext();
  else
    socket.close(1000);
});
socket.on('close', (code) => {
  console.log(`closed ${code}`);
  process.exit(failed || next < sizes.length || code !== 1000 ? 1 : 0);
});
socket.on('error', (error) => {
  console.log(`error ${error.message}`);
  process.exit(1);
});
