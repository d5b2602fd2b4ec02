'use strict';

// node chromium-websocket.js CHROMIUM URL PROTOCOLS TEXT
// A WebSocket client in headless Chromium: a page of the server's own origin (http://HOST:PORT/ of
// the ws://HOST:PORT/ URL; the page itself is made up here through the DevTools protocol, the
// server is never asked for it) opens new WebSocket(URL, PROTOCOLS split at commas), sends TEXT once
// open and closes with 1000 after the first message, or with 4000 when none came within 3 s.
// Prints, one a line:
//   offer VALUE      the Sec-WebSocket-Protocol header the browser sent
//   answer STATUS VALUE  the handshake response's status and Sec-WebSocket-Protocol header
//   protocol NAME    the page's socket.protocol once open
//   message TEXT     each text that arrived
//   closed CODE      the page's close event
// Exits 0 when the page's socket closed, 1 otherwise (after 60 s at most). Chromium runs with a
// fresh profile that is removed afterwards.

const { driveChromium } = require('./headless-chromium');

const [chromiumPath, socketUrl, protocols, text] = process.argv.slice(2);
const pageUrl = `${socketUrl.replace(/^ws:/, 'http:').replace(/\/[^/]*$/, '')}/websocket-client-page.html`;

function header(headers, name) {
  const key = Object.keys(headers || {}).find((candidate) => candidate.toLowerCase() === name.toLowerCase());
  return key === undefined ? '' : headers[key];
}

// Runs in the page: the socket's story as lines.
function pageScript(url, offered, first) {
  return new Promise((resolve) => {
    const lines = [];
    const socket = new WebSocket(url, offered);
    const closeSoon = setTimeout(() => socket.close(4000), 3000);
    socket.onopen = () => {
      lines.push(`protocol ${socket.protocol}`);
      socket.send(first);
    };
    socket.onmessage = (event) => {
      lines.push(`message ${event.data}`);
      clearTimeout(closeSoon);
      socket.close(1000);
    };
    socket.onclose = (event) => {
      clearTimeout(closeSoon);
      lines.push(`closed ${event.code}`);
      resolve(lines.join('\n'));
    };
  });
}

const handshake = [];

driveChromium(chromiumPath, {
  profilePrefix: 'chromium-websocket-',
  // The made-up page has no address of its own, so the browser would take it for a public one
  // and keep it from loopback.
  extraFlags: ['--disable-features=LocalNetworkAccessChecks,LocalNetworkAccessChecksWebSockets'],
  onEvent: (message, call) => {
    if (message.method === 'Fetch.requestPaused') {
      // The page, as if the server had sent it.
      call('Fetch.fulfillRequest', {
        requestId: message.params.requestId,
        responseCode: 200,
        responseHeaders: [{ name: 'Content-Type', value: 'text/html; charset=utf-8' }],
        body: Buffer.from('<!DOCTYPE html><title>WebSocket client</title>').toString('base64'),
      }, message.sessionId).catch((error) => console.log(`devtools: ${error.message}`));
    } else if (message.method === 'Network.webSocketWillSendHandshakeRequest') {
      handshake.push(`offer ${header(message.params.request.headers, 'Sec-WebSocket-Protocol')}`);
    } else if (message.method === 'Network.webSocketHandshakeResponseReceived') {
      const { response } = message.params;
      handshake.push(`answer ${response.status} ${header(response.headers, 'Sec-WebSocket-Protocol')}`);
    }
  },
  run: async (call, finish) => {
    const { targetId } = await call('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await call('Target.attachToTarget', { targetId, flatten: true });
    await call('Fetch.enable', { patterns: [{ urlPattern: pageUrl, requestStage: 'Request' }] }, sessionId);
    await call('Network.enable', {}, sessionId);
    await call('Page.navigate', { url: pageUrl }, sessionId);
    for (;;) {
      const { result } = await call('Runtime.evaluate', {
        expression: `location.href === ${JSON.stringify(pageUrl)} && document.readyState === 'complete'`,
        returnByValue: true,
      }, sessionId);
      if (result.value)
        break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const offered = protocols.split(',').map((name) => name.trim()).filter((name) => name);
    const { result, exceptionDetails } = await call('Runtime.evaluate', {
      expression: `(${pageScript.toString()})(${JSON.stringify(socketUrl)}, ${JSON.stringify(offered)}, ${
        JSON.stringify(text)})`,
      awaitPromise: true,
      returnByValue: true,
    }, sessionId);
    if (exceptionDetails) {
      console.log(`page: ${exceptionDetails.exception ? exceptionDetails.exception.description : exceptionDetails.text}`);
      finish(1);
      return;
    }
    console.log([...handshake, result.value].join('\n'));
    finish(0);
  },
});
