'use strict';

// node echo-server.js
// A WebSocket server on a free loopback port that sends every text message back; prints
// "listening on port N" and runs until its standard input ends.

const WebSocket = require('ws');

const server = new WebSocket.Server({ host: '127.0.0.1', port: 0, perMessageDeflate: false });
server.on('connection', (socket) => {
  socket.on('message', (data, isBinary) => socket.send(data, { binary: isBinary }));
});
server.on('listening', () => console.log(`listening on port ${server.address().port}`));

process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
