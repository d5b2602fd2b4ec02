'use strict';

// node chromium-page.js CHROMIUM URL
// Opens the page in headless Chromium and, through the DevTools protocol, waits until its socket
// has closed (the page's #closed element has text); then prints the texts of #result, every
// #sizes item and #closed, one a line. Exits 0 when the page got that far, 1 otherwise (after
// 60 s at most). Chromium runs with a fresh profile that is removed afterwards.

const { driveChromium } = require('./headless-chromium');

const [chromiumPath, pageUrl] = process.argv.slice(2);

driveChromium(chromiumPath, {
  profilePrefix: 'chromium-page-',
  run: async (call, finish) => {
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
  },
});
