'use strict';

// node echo-client.js URL SIZE...
// Sends one text message of each size in bytes (see text-of-bytes.js), waits for its echo and
// prints "SIZE identical" or "SIZE differs", then closes and prints "closed CODE". Exits 0 only
// when every echo was identical and the close handshake finished; gives up after 30 s.
// With WS_PROTOCOLS set (comma-separated), those sub-protocols are offered and the one the server
// chose is printed first as "protocol NAME" (ws itself refuses an answer that is not one of them).

const WebSocket = require('ws');
const { textOfBytes } = require('./text-of-bytes');

const [url, ...sizeArguments] = process.argv.slice(2);
const sizes = sizeArguments.map(Number);
let failed = false;

setTimeout(() => {
  console.log('timed out');
  process.exit(1);
}, 30000).unref();

const offered = (process.env.WS_PROTOCOLS || '').split(',').filter((name) => name);
const socket = offered.length > 0 ? new WebSocket(url, offered, { perMessageDeflate: false })
                                  : new WebSocket(url, { perMessageDeflate: false });
let next = 0;
let sent = '';

function sendNext() {
  sent = textOfBytes(sizes[next]);
  socket.send(sent);
}

socket.on('open', () => {
  if (offered.length > 0)
    console.log(`protocol ${socket.protocol}`);
  sizes.length > 0 ? sendNext() : socket.close(1000);
});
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
