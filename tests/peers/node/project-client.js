'use strict';

// node project-client.js URL SCENARIO [--silent] [--twice] [--stay=MS]
// A web client of the host's projects. Prints one line per finding; the test reads them.
//
// SCENARIO "objects": creates the project information twice ("same-information true|false"),
//   prints "count N", "active-is-project0 true|false", "bad-index null|...", "tempo-same true|false",
//   "context-null set|null", "context-foreign set|null", "convert VALUE", "kind TEXT",
//   "children-same true|false", "colour TEXT" (the first child's, in the project's context), then sends sendText("hello") and prints "sent".
// SCENARIO "sink": registers a notification sink of its own (twice with --twice), prints "ready",
//   then "notice METHOD OBJECT_ID" for every notice the server sends it, answering the notices
//   that want a reply unless --silent. Stays --stay milliseconds (default 3000), then closes.
//
// Exits 0 when the hello was answered; gives up after 30 s.

const crypto = require('crypto');
const { FACTORY_IID, FACTORY_OBJECT_ID, callRecord, callsOf, connect, giveUpAfter, repliesOf } = require('./session');

const [url, scenario, ...rest] = process.argv.slice(2);
const options = { silent: false, twice: false, stay: 3000 };
for (const option of rest) {
  const [name, value] = option.slice(2).split('=');
  options[name] = value === undefined ? true : Number(value);
}

const INFORMATION_IID = '3D7C28138ABF4AAEA23A11BF37214C36';
const PROJECT_IID = '5354D6ACC0D44532B1BDA33E229B9F3D';
const NOTIFICATION_IID = '98F69AC5578D4A22B8E02781C06CFF25';
const PROJECT_OBJECT_IID = '7A6F999FBDBC4BCCAC403DABACE8A171';
const NOTICES = ['activated', 'deactivated', 'added', 'removed'];

const nodeID = crypto.randomBytes(16).toString('hex').toUpperCase();
const sinkID = crypto.randomBytes(16).toString('hex').toUpperCase();
let serverID = null;
let nextMid = 1;
const pending = new Map();

giveUpAfter(30000);

function idText(id) {
  return id && typeof id === 'object' ? String(id.GUID).toUpperCase() : String(id || '').toUpperCase();
}

// The object ID of a returned reference, or null.
function objectIDOf(value) {
  if (!value || typeof value !== 'object')
    return null;
  const reference = value.reference || value;
  return reference.objectID ? idText(reference.objectID) : null;
}

function call(target, iid, dispatchID, args = [], oneWay = false) {
  const mid = nextMid++;
  const record = callRecord(mid, nodeID, { nodeID: serverID, objectID: target }, iid, dispatchID, args, !oneWay);
  record.RefArgs = args.map(() => 0);
  connection.send(record);
  if (oneWay)
    return Promise.resolve(undefined);
  return new Promise((resolve) => pending.set(mid, resolve));
}

const ref = (objectID) => ({ reference: { nodeID: serverID, objectID } });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function createInformation() {
  return objectIDOf(await call(FACTORY_OBJECT_ID, FACTORY_IID, 1, [{ _cID: 'CmUID', GUID: INFORMATION_IID }]));
}

async function objects() {
  const first = await createInformation();
  const second = await createInformation();
  console.log(`same-information ${first !== null && first === second}`);
  console.log(`count ${await call(first, INFORMATION_IID, 0)}`);
  const active = objectIDOf(await call(first, INFORMATION_IID, 2));
  const project0 = objectIDOf(await call(first, INFORMATION_IID, 1, [0]));
  console.log(`active-is-project0 ${active !== null && active === project0}`);
  console.log(`bad-index ${objectIDOf(await call(first, INFORMATION_IID, 1, [99]))}`);
  const tempo1 = objectIDOf(await call(active, PROJECT_IID, 7));
  const tempo2 = objectIDOf(await call(active, PROJECT_IID, 7));
  console.log(`tempo-same ${tempo1 !== null && tempo1 === tempo2}`);
  console.log(`context-null ${objectIDOf(await call(active, PROJECT_IID, 6, [null])) ? 'set' : 'null'}`);
  console.log(`context-foreign ${objectIDOf(await call(active, PROJECT_IID, 6, [ref(first)])) ? 'set' : 'null'}`);
  console.log(`convert ${await call(active, PROJECT_IID, 9, [3.5])}`);
  const children1 = (await call(active, PROJECT_OBJECT_IID, 26)) || [];
  const children2 = (await call(active, PROJECT_OBJECT_IID, 26)) || [];
  const ids = (list) => (Array.isArray(list) ? list : list.elements || Object.values(list)).map(objectIDOf).join(',');
  console.log(`children-same ${ids(children1) !== '' && ids(children1) === ids(children2)}`);
  const firstChild = (Array.isArray(children1) ? children1 : children1.elements || Object.values(children1))[0];
  const kind = await call(objectIDOf(firstChild), PROJECT_OBJECT_IID, 25);
  const textOf = (value) => (value && typeof value === 'object' ? Object.values(value).find((v) => typeof v === 'string' && v !== 'CmString') : value);
  console.log(`kind ${textOf(kind)}`);
  const context = objectIDOf(await call(active, PROJECT_IID, 6, [null]));
  console.log(`colour ${textOf(await call(objectIDOf(firstChild), PROJECT_OBJECT_IID, 23, [ref(context)]))}`);
  await call(active, PROJECT_IID, 3, ['hello'], true);
  console.log('sent');
  await sleep(300);
}

async function sink() {
  const information = await createInformation();
  const sinkArgument = { reference: { nodeID, objectID: sinkID, typeInfo: [NOTIFICATION_IID] } };
  await call(information, INFORMATION_IID, 3, [sinkArgument], true);
  if (options.twice)
    await call(information, INFORMATION_IID, 3, [sinkArgument], true);
  await call(information, INFORMATION_IID, 0); // the registrations ran before this answer
  console.log('ready');
  await sleep(options.stay);
}

function served(record) {
  const message = record.Message || {};
  if (idText(message.iid) !== NOTIFICATION_IID || idText((record.Ref || {}).objectID) !== sinkID)
    return;
  console.log(`notice ${NOTICES[message.dispatchID]} ${objectIDOf((record.Args || [])[0])}`);
  if ((message.flags & 1) && !options.silent)
    connection.answer(record.Mid, 0);
}

const connection = connect(url, nodeID, 'Project Client', {
  hello: (uid) => {
    serverID = idText(uid);
    (scenario === 'objects' ? objects() : sink()).then(() => connection.socket.close(1000));
  },
  message: (document) => {
    if (!document)
      return;
    for (const reply of repliesOf(document)) {
      const resolve = pending.get(reply.Mid);
      pending.delete(reply.Mid);
      if (resolve)
        resolve(reply.ReturnValue === undefined ? null : reply.ReturnValue);
    }
    callsOf(document).forEach(served);
  },
  close: () => {
    console.log('closed');
    process.exit(serverID ? 0 : 2);
  },
});
