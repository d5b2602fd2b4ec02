'use strict';

// node call-reply-server.js HELLO REPLY [SECONDS]
// The counterpart of the remote-call server for the call benchmark: a WebSocket server on a free
// loopback port that takes the sub-protocol "duvevi", answers each client's first text with HELLO
// and every later one, once it was read as a JSON call ({"RC": ...}), with REPLY; anything else
// closes the connection. Prints "listening on port N"; stops by itself after SECONDS (60 when not
// given), or when killed.

const WebSocket = require('ws');

const [hello, reply, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText || 60);
const server = new WebSocket.Server({
  host: '127.0.0.1',
  port: 0,
  perMessageDeflate: false,
  handleProtocols: (offered) => (offered.has('duvevi') ? 'duvevi' : false),
});
server.on('connection', (socket) => {
  let greeted = false;
  socket.on('message', (data) => {
    if (!greeted) {
      greeted = true;
      socket.send(hello);
      return;
    }
    let call = null;
    try {
      call = JSON.parse(data.toString('utf8'));
    } catch (error) {
      // Closed below.
    }
    if (call && typeof call === 'object' && call.RC)
      socket.send(reply);
    else
      socket.close(1003);
  });
});
server.on('listening', () => console.log(`listening on port ${server.address().port}`));
setTimeout(() => process.exit(0), seconds * 1000).unref();
