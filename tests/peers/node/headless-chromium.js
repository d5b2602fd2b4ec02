'use strict';

// Headless Chromium driven through the DevTools protocol, for the browser peers.
//
// driveChromium(chromiumPath, { profilePrefix, extraFlags, onEvent, run }) starts the browser with a
// fresh profile (removed afterwards) in a process group of its own, connects to its DevTools, and
// calls run(call, finish) once connected: call(method, params, sessionId) answers a promise of the
// command's result; finish(status) ends the browser and exits with the status. DevTools events (no
// command ID) go to onEvent(message, call). Anything failing prints a line and finishes with 1;
// after 60 s it prints "timed out" and finishes with 1.

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

function driveChromium(chromiumPath, { profilePrefix, extraFlags = [], onEvent = () => {}, run }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), profilePrefix));
  const flags = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage',
    '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0', `--user-data-dir=${profile}`,
    ...extraFlags, 'about:blank',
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
      connect(match[1]);
    }
  });

  function connect(endpoint) {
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
      if (message.id === undefined) {
        onEvent(message, call);
        return;
      }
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
        await run(call, finish);
      } catch (error) {
        console.log(`devtools: ${error.message}`);
        finish(1);
      }
    });
  }
}

module.exports = { driveChromium };
