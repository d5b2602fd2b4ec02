'use strict';

// node value-push-client.js URL BARE_PORT CLIENTS
// The receiving end of the value-push benchmark. Opens CLIENTS web clients of the remote-call
// server at URL; each makes a value (the remote factory's class IValue2) and names an object of its
// own as the value's update target. Each client also opens a plain TCP connection to
// 127.0.0.1:BARE_PORT, over which the benchmark sends WebSocket text frames of its own (server
// frames: no mask), the floor of the same bytes sent without the server.
//
// Prints "ready" once every client got its value's first push (its state when the target was
// named), after sending the text of client 0's first push on client 0's plain connection as one
// line. From then on notes the arrival (CLOCK_MONOTONIC, process.hrtime) of every push, keyed by
// the value's normalized value times 16384 (the change's number), and of every plain frame, keyed
// by its order. When the line "done" arrives on client 0's plain connection it prints
// "p CLIENT NUMBER NANOSECONDS" for each push and "b CLIENT ORDER NANOSECONDS" for each frame,
// then "end", and exits. Gives up after 30 minutes.

const net = require('net');
const crypto = require('crypto');
const { FACTORY_IID, FACTORY_OBJECT_ID, callRecord, callsOf, connect, giveUpAfter } = require('./session');

const [url, barePortText, clientsText] = process.argv.slice(2);
const barePort = Number(barePortText);
const clientCount = Number(clientsText || 1);
const valueIID = 'F76320F701FF4C458839C5FDAF339176';
const updateIID = '268BD549977542948DDFFA6AE235CC62';
const targetObjectID = '7A46E0C1B2D3445F8E9A0B1C2D3E4F50';

giveUpAfter(30 * 60 * 1000);

const pushes = [];
const frames = [];
let readyCount = 0;
let sample = null;

function hexID() {
  return crypto.randomBytes(16).toString('hex').toUpperCase();
}

function startClient(index) {
  const nodeID = hexID();
  let first = true;
  const connection = connect(url, nodeID, `Push Client ${index}`, {
    hello: (serverID) => {
      connection.send(callRecord(1, nodeID, { nodeID: serverID, objectID: FACTORY_OBJECT_ID }, FACTORY_IID, 1,
        [{ _cID: 'CmUID', GUID: valueIID }], true));
    },
    message: (document, text, at) => {
      if (!document)
        return;
      if (document.RP && document.RP.Mid === 1) {
        const value = document.RP.ReturnValue;
        const target = { nodeID, objectID: targetObjectID, typeInfo: [updateIID] };
        connection.send(callRecord(2, nodeID, { nodeID: value.nodeID.GUID, objectID: value.objectID.GUID }, valueIID,
          29, [{ reference: target }], false));
        return;
      }
      for (const call of callsOf(document)) {
        if (!call.Message || call.Message.dispatchID !== 0)
          continue;
        if (first) {
          first = false;
          if (index === 0)
            sample = text;
          if (++readyCount === clientCount)
            announceReady();
          continue;
        }
        pushes.push([index, Math.round(call.Args[1] * 16384), at]);
      }
    },
    close: () => {},
  });

  const bare = net.connect(barePort, '127.0.0.1');
  bare.setNoDelay(true);
  let held = Buffer.alloc(0);
  let order = 0;
  let line = '';
  bare.on('data', (chunk) => {
    const at = process.hrtime.bigint();
    if (index === 0 && chunk.toString('latin1').includes('done\n'))
      return finish();
    held = Buffer.concat([held, chunk]);
    for (;;) {
      if (held.length < 2)
        break;
      let length = held[1] & 0x7f;
      let offset = 2;
      if (length === 126) {
        if (held.length < 4)
          break;
        length = held.readUInt16BE(2);
        offset = 4;
      } else if (length === 127) {
        if (held.length < 10)
          break;
        length = Number(held.readBigUInt64BE(2));
        offset = 10;
      }
      if (held.length < offset + length)
        break;
      held = held.subarray(offset + length);
      frames.push([index, ++order, at]);
    }
  });
  startClient.bares[index] = bare;
}
startClient.bares = [];

function announceReady() {
  const bare = startClient.bares[0];
  bare.write(sample + '\n', () => console.log('ready'));
}

function finish() {
  const lines = [];
  for (const [client, number, at] of pushes)
    lines.push(`p ${client} ${number} ${at}`);
  for (const [client, order, at] of frames)
    lines.push(`b ${client} ${order} ${at}`);
  lines.push('end');
  process.stdout.write(lines.join('\n') + '\n', () => process.exit(0));
}

for (let index = 0; index < clientCount; ++index)
  startClient(index);
