'use strict';

// node echo-server.js [SECONDS]
// A WebSocket server on a free loopback port that sends every message back as it came; prints
// "listening on port N" and stops by itself after SECONDS (60 when not given), or when killed.

const WebSocket = require('ws');

const seconds = Number(process.argv[2] || 60);
const server = new WebSocket.Server({ host: '127.0.0.1', port: 0, perMessageDeflate: false });
server.on('connection', (socket) => {
  socket.on('message', (data, isBinary) => socket.send(data, { binary: isBinary }));
});
server.on('listening', () => console.log(`listening on port ${server.address().port}`));
setTimeout(() => process.exit(0), seconds * 1000).unref();
