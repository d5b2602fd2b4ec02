'use strict';

// The "remote" web app: a client of the plug-in's server over WebSocket (sub-protocol "duvevi").
// It says hello, logs in when the server asks (the password's salted digest, never the password),
// lists the classes the server's factory creates, shows a host value, edits it and shows the
// changes the server pushes; it plays and stops the host's transport and shows the moving position
// its transport display is sent.
//
// Query options, for headless runs: password=TEXT logs in with it when asked; value=N (0 to 1)
// sets the value once it is shown; check=classes closes the socket once the classes are listed,
// check=value once a push with the value set arrived, check=transport once Play moved the shown
// position and Stop held it. #result sums up what happened and #closed shows "closed CODE" when the
// socket closed.

// The login interface's ID, also the salt of the password digest.
const LOGIN_IID = 'E36C79926E7440A8881C0CDDE9637F9F';
const FACTORY_IID = 'FA36374D30D84D048E455B892F1D3905';
const FACTORY_OBJECT_ID = '6CAC338F10CE4B7BA2782F2BFA803E56';
const VALUE_IID = 'F76320F701FF4C458839C5FDAF339176';
const VALUE_UPDATE_IID = '268BD549977542948DDFFA6AE235CC62';
const TRANSPORT_IID = '7E64890CFA5C4ECBB37AD80665A86C99';
const TRANSPORT_DISPLAY_IID = '3AC992D6E18841DDBFCBD653B92447D4';
const CLASS_NAMES = {
  E2E9C1A3C4324090A488DC2808B18631: 'system information',
  '7E64890CFA5C4ECBB37AD80665A86C99': 'transport',
  '7E64890CF55C4ECBB37AD80665A86C99': 'arranger',
  [LOGIN_IID]: 'login',
  [VALUE_IID]: 'value',
  '762F3F6111D1411592F97AC6F239460F': 'actions',
  '3D7C28138ABF4AAEA23A11BF37214C36': 'project information',
  '7F60CB8AB7784BB59465FBB7F9CCC827': 'device list',
  DFEE97F49593484B98199B3237848B55: 'update handler',
};
// Method numbers.
const FACTORY = { getClasses: 0, createInstance: 1, releaseInstance: 2 };
const LOGIN = { getName: 0, isLoginNeeded: 1, login: 2, getVersion: 3 };
const VALUE = { getText: 0, getValueFloat: 16, getNormalized: 22, setNormalized: 23, setUpdateTarget: 29 };
const TRANSPORT = { start: 0, stop: 1, getPosition: 5, addDisplay: 31 };
const REPLY_WANTED = 1;

const options = new URLSearchParams(window.location.search);
const element = (id) => document.getElementById(id);

function show(id, text) {
  element(id).textContent = text;
}

function log(text) {
  const item = document.createElement('li');
  item.textContent = text;
  element('log').appendChild(item);
}

function randomId() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('').toUpperCase();
}

// An ID as the server writes it: a text, or a set with "GUID".
function idOf(value) {
  if (typeof value === 'string')
    return value.toUpperCase();
  if (value && typeof value === 'object' && typeof value.GUID === 'string')
    return value.GUID.toUpperCase();
  return '';
}

// A text as the server writes it: a string, or a text object's first text member.
function textOf(value) {
  if (typeof value === 'string')
    return value;
  if (value && typeof value === 'object')
    for (const [key, member] of Object.entries(value))
      if (key !== '_cID' && typeof member === 'string')
        return member;
  return value === undefined || value === null ? '' : String(value);
}

// The JSON objects one message holds, one after another.
function splitObjects(text) {
  const objects = [];
  let depth = 0;
  let start = -1;
  let inString = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (inString) {
      if (c === '\\')
        ++i;
      else if (c === '"')
        inString = false;
    } else if (c === '"') {
      inString = true;
    } else if (c === '{') {
      if (depth++ === 0)
        start = i;
    } else if (c === '}' && --depth === 0) {
      objects.push(JSON.parse(text.slice(start, i + 1)));
    }
  }
  return objects;
}

class Connection {
  constructor(url) {
    this.nodeId = randomId();
    this.serverId = '';
    this.nextMid = 1;
    this.pending = new Map();
    this.updateObjectId = randomId();
    this.displayObjectId = randomId();
    this.onHello = null;
    this.onValueChanged = null;
    this.onDisplay = null;
    this.socket = new WebSocket(url, 'duvevi');
    this.socket.onopen = () => this.socket.send(`${this.nodeId}\nRemote Web App`);
    this.socket.onmessage = (event) => this.received(event.data);
    this.socket.onclose = (event) => {
      show('closed', `closed ${event.code}`);
      for (const waiting of this.pending.values())
        waiting.reject(new Error('the connection closed'));
      this.pending.clear();
    };
  }

  received(text) {
    if (!this.serverId) {
      const hello = JSON.parse(text);
      this.serverId = idOf(hello.uid);
      if (this.onHello)
        this.onHello(hello);
      return;
    }
    for (const record of splitObjects(text)) {
      for (const reply of record.RPs || (record.RP ? [record.RP] : []))
        this.replied(reply);
      for (const call of record.RCs || (record.RC ? [record.RC] : []))
        this.called(call.RC || call);
    }
  }

  replied(reply) {
    const waiting = this.pending.get(reply.Mid);
    if (!waiting)
      return;
    this.pending.delete(reply.Mid);
    waiting.resolve(reply.ReturnValue);
  }

  // A call of the server on this client's value-update object or transport display; nothing else
  // is served here.
  called(call) {
    const message = call.Message || {};
    const target = call.Ref || {};
    if (idOf(message.iid) === TRANSPORT_DISPLAY_IID && idOf(target.objectID) === this.displayObjectId) {
      const [position, time, bars] = call.Args || [];
      if (message.dispatchID === 0 && this.onDisplay)
        this.onDisplay(Number(position), textOf(time), textOf(bars));
      return;
    }
    const served = idOf(message.iid) === VALUE_UPDATE_IID && idOf(target.objectID) === this.updateObjectId;
    if (served && message.dispatchID === 0 && this.onValueChanged) {
      const [, normalized, text] = call.Args || [];
      this.onValueChanged(Number(normalized), textOf(text));
    } else if (served && message.dispatchID === 1) {
      log('the value went away');
    }
    if (message.flags & REPLY_WANTED)
      this.socket.send(JSON.stringify({ RP: { Mid: call.Mid, returnValue: 0 } }));
  }

  // Calls the method of the interface on the object ({nodeID, objectID}); with a reply wanted the
  // promise gives the return value.
  call(target, iid, dispatchID, args = [], replyWanted = true) {
    const mid = this.nextMid++;
    const record = {
      RC: {
        Mid: mid,
        S: this.nodeId,
        Ref: { nodeID: idOf(target.nodeID), objectID: idOf(target.objectID) },
        Message: { iid, dispatchID, flags: replyWanted ? REPLY_WANTED : 0 },
        Args: args,
        RefArgs: args.map(() => 0),
      },
    };
    this.socket.send(JSON.stringify(record));
    if (!replyWanted)
      return Promise.resolve(undefined);
    return new Promise((resolve, reject) => this.pending.set(mid, { resolve, reject }));
  }

  factory() {
    return { nodeID: this.serverId, objectID: FACTORY_OBJECT_ID };
  }

  createInstance(classId) {
    return this.call(this.factory(), FACTORY_IID, FACTORY.createInstance, [{ _cID: 'CmUID', GUID: classId }]);
  }

  // This client's value-update object, as an argument.
  updateTarget() {
    return { reference: { nodeID: this.nodeId, objectID: this.updateObjectId, typeInfo: [VALUE_UPDATE_IID] } };
  }

  // This client's transport display, as an argument.
  display() {
    return { reference: { nodeID: this.nodeId, objectID: this.displayObjectId, typeInfo: [TRANSPORT_DISPLAY_IID] } };
  }
}

// Ends a headless check that cannot get further (#result says why).
function giveUp(connection) {
  if (options.has('check'))
    connection.socket.close(1000);
}

// Closes the socket when the headless check is this one: whether it did.
function finish(connection, check) {
  if (options.get('check') !== check)
    return false;
  connection.socket.close(1000);
  return true;
}

async function logIn(connection) {
  const login = await connection.createInstance(LOGIN_IID);
  if (!login || !idOf(login.objectID)) {
    show('login', 'no login object');
    return true;
  }
  const name = textOf(await connection.call(login, LOGIN_IID, LOGIN.getName));
  const version = textOf(await connection.call(login, LOGIN_IID, LOGIN.getVersion));
  show('server', `${name} (${version})`);
  if (Number(await connection.call(login, LOGIN_IID, LOGIN.isLoginNeeded)) === 0) {
    show('login', 'no login needed');
    return true;
  }
  show('login', 'login needed');
  const password = options.get('password') !== null ? options.get('password') : await askPassword();
  // The digest of the salted password (32 hexadecimal digits), never the password itself.
  const answer = Number(await connection.call(login, LOGIN_IID, LOGIN.login, [md5Hex(LOGIN_IID + password)]));
  show('login', answer === 0 ? 'logged in' : `login refused (${answer})`);
  return answer === 0;
}

function askPassword() {
  element('passwordForm').hidden = false;
  return new Promise((resolve) => {
    element('passwordForm').onsubmit = (event) => {
      event.preventDefault();
      element('passwordForm').hidden = true;
      resolve(element('password').value);
    };
  });
}

async function listClasses(connection) {
  const classes = (await connection.call(connection.factory(), FACTORY_IID, FACTORY.getClasses)) || [];
  const list = element('classes');
  list.textContent = '';
  for (const entry of classes) {
    const id = idOf(entry);
    const item = document.createElement('li');
    item.textContent = CLASS_NAMES[id] ? `${CLASS_NAMES[id]} ${id}` : id;
    list.appendChild(item);
  }
  return classes.length;
}

async function followValue(connection) {
  const value = await connection.createInstance(VALUE_IID);
  if (!value || !idOf(value.objectID)) {
    show('value', 'no value');
    show('result', `${element('result').textContent}; no value`);
    return false;
  }
  const wanted = options.get('value');
  connection.onValueChanged = (normalized, text) => {
    log(`pushed ${normalized.toFixed(3)} ${text}`);
    element('slider').value = String(normalized);
    show('value', text);
    if (wanted !== null && Math.abs(normalized - Number(wanted)) < 1e-6) {
      show('result', `${element('result').textContent}; pushed ${normalized}`);
      finish(connection, 'value');
    }
  };
  show('value', textOf(await connection.call(value, VALUE_IID, VALUE.getText)));
  element('slider').value = String(await connection.call(value, VALUE_IID, VALUE.getNormalized));
  element('slider').disabled = false;
  element('slider').oninput = () =>
    connection.call(value, VALUE_IID, VALUE.setNormalized, [Number(element('slider').value), 1], false);
  await connection.call(value, VALUE_IID, VALUE.setUpdateTarget, [connection.updateTarget()], false);
  if (wanted !== null)
    await connection.call(value, VALUE_IID, VALUE.setNormalized, [Number(wanted), 1], false);
  return true;
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the condition holds, at most the bound: whether it does.
async function until(condition, bound) {
  const end = Date.now() + bound;
  while (!condition()) {
    if (Date.now() > end)
      return false;
    await delay(20);
  }
  return true;
}

// The transport: Play and Stop, and the position its display is sent.
async function followTransport(connection) {
  const transport = await connection.createInstance(TRANSPORT_IID);
  if (!transport || !idOf(transport.objectID)) {
    show('position', 'no transport');
    return false;
  }
  let shown = null;
  connection.onDisplay = (position, time, bars) => {
    shown = position;
    show('position', time);
    show('bars', bars);
  };
  element('play').onclick = () => connection.call(transport, TRANSPORT_IID, TRANSPORT.start);
  element('stop').onclick = () => connection.call(transport, TRANSPORT_IID, TRANSPORT.stop);
  element('play').disabled = false;
  element('stop').disabled = false;
  await connection.call(transport, TRANSPORT_IID, TRANSPORT.addDisplay, [connection.display()], false);
  show('position', String(await connection.call(transport, TRANSPORT_IID, TRANSPORT.getPosition)));
  if (options.get('check') !== 'transport')
    return true;
  // The headless check uses the page as a user would: Play, watch the position move, Stop, watch it hold.
  await until(() => shown !== null, 3000);
  const before = shown === null ? -1 : shown;
  element('play').click();
  const moved = await until(() => shown !== null && shown >= before + 0.2, 5000);
  element('stop').click();
  await delay(400);
  const stoppedAt = element('position').textContent;
  await delay(600);
  const held = element('position').textContent === stoppedAt;
  show('result', `${element('result').textContent}; transport ${moved ? 'moved' : 'did not move'}; ` +
    `${held ? 'held' : 'moved on'} at ${stoppedAt}`);
  finish(connection, 'transport');
  return true;
}

function start() {
  const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
  const connection = new Connection(`${scheme}//${window.location.host}/`);
  connection.onHello = async (hello) => {
    show('result', `hello ${hello.name}`);
    try {
      const loggedIn = await logIn(connection);
      const count = await listClasses(connection);
      show('result', `hello ${hello.name}; ${element('login').textContent}; classes ${count}`);
      if (finish(connection, 'classes'))
        return;
      if (!loggedIn || !(await followTransport(connection)))
        giveUp(connection);
      else if (options.get('check') !== 'transport' && !(await followValue(connection)))
        giveUp(connection);
    } catch (error) {
      show('result', `${element('result').textContent}; failed: ${error.message}`);
      giveUp(connection);
    }
  };
}

window.addEventListener('load', start);
