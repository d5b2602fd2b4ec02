'use strict';

// node chromium-page.js CHROMIUM URL
// Opens the page in headless Chromium and, through the DevTools protocol, waits until its socket
// has closed (the page's #closed element has text); then prints the texts of #result, every
// #sizes item and #closed, one a line. Exits 0 when the page got that far, 1 otherwise (after
// 60 s at most). Chromium runs with a fresh profile that is removed afterwards.

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

const [chromiumPath, pageUrl] = process.argv.slice(2);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'chromium-page-'));
const flags = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', '--remote-debugging-address=127.0.0.1',
  '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank',
];
if (process.getuid() === 0)
  flags.unshift('--no-sandbox'); // the sandbox refuses to run as root
// Its temporary files go into the profile too: a browser that is killed leaves them behind. It
// runs in a process group of its own, so that its helper processes end with it.
const browser = spawn(chromiumPath, flags, {
  stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, TMPDIR: profile }, detached: true,
});

function finish(status) {
  try {
    process.kill(-browser.pid, 'SIGKILL');
  } catch (error) {
    // The group is gone already.
  }
  browser.on('exit', () => {
    // A helper may still be finishing a write as the group goes.
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
    process.exit(status);
  });
  if (browser.exitCode !== null || browser.signalCode !== null)
    browser.emit('exit');
}

setTimeout(() => {
  console.log('timed out');
  finish(1);
}, 60000).unref();

browser.on('error', (error) => {
  console.log(`cannot start chromium: ${error.message}`);
  process.exit(1);
});

let errors = '';
browser.stderr.on('data', (chunk) => {
  errors += chunk.toString();
  const match = errors.match(/DevTools listening on (ws:\/\/\S+)/);
  if (match) {
    browser.stderr.removeAllListeners('data');
    browser.stderr.resume();
    drive(match[1]);
  }
});

function drive(endpoint) {
  const devtools = new WebSocket(endpoint, { perMessageDeflate: false });
  let nextId = 0;
  const pending = new Map();
  const call = (method, params = {}, sessionId = undefined) =>
    new Promise((resolve, reject) => {
      const id = ++nextId;
      pending.set(id, { resolve, reject });
      devtools.send(JSON.stringify({ id, method, params, sessionId }));
    });
  devtools.on('message', (data) => {
    const message = JSON.parse(data.toString());
    const waiting = pending.get(message.id);
    if (!waiting)
      return;
    pending.delete(message.id);
    if (message.error)
      waiting.reject(new Error(message.error.message));
    else
      waiting.resolve(message.result);
  });
  devtools.on('error', (error) => {
    console.log(`devtools: ${error.message}`);
    finish(1);
  });
  devtools.on('open', async () => {
    try {
      const { targetId } = await call('Target.createTarget', { url: pageUrl });
      const { sessionId } = await call('Target.attachToTarget', { targetId, flatten: true });
      const expression = `(() => {
        const closed = document.getElementById('closed');
        if (!closed || closed.textContent === '') return '';
        return [...document.querySelectorAll('#result, #sizes li, #closed')].map((e) => e.textContent).join('\\n');
      })()`;
      for (;;) {
        const { result } = await call('Runtime.evaluate', { expression, returnByValue: true }, sessionId);
        if (result.value) {
          console.log(result.value);
          finish(0);
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    } catch (error) {
      console.log(`devtools: ${error.message}`);
      finish(1);
    }
  });
}
