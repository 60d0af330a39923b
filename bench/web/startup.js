// What a player of the browser build downloads (gzip -9 of the .wasm, .js and data) and how long
// the page takes from navigation to the lobby's first frame on loopback, in a fresh browser
// profile each time (nothing cached), as the median of five loads. Prints the figures; run by
// the web stage of scripts/run-tests.sh and by hand: node bench/web/startup.js
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const h = require("../../tests/web/harness");

(async () => {
  let total = 0;
  for (const name of ["tindarels.wasm", "tindarels.js", "tindarels.data", "index.html",
                      "tindarels-page.js"]) {
    const bytes = fs.readFileSync(path.join(h.site, name));
    const gz = zlib.gzipSync(bytes, {level: 9}).length;
    total += gz;
    console.log(`${name.padEnd(18)} ${(bytes.length / 1e6).toFixed(2)} MB, gzipped ${(gz / 1e6).toFixed(2)} MB`);
  }
  console.log(`download, gzipped   ${(total / 1e6).toFixed(2)} MB`);
  const site = await h.serveSite();
  const times = [];
  for (let run = 0; run < 5; run++) {
    const chromium = await h.launch();
    const page = await h.openGame(chromium.browser, site.url);
    await page.waitForFunction(() => window.tindarelsState && window.tindarelsState.firstFrameMs !== null,
                               {timeout: 60000, polling: 10});
    times.push(await page.evaluate(() => window.tindarelsState.firstFrameMs));
    await chromium.close();
  }
  await site.close();
  times.sort((a, b) => a - b);
  console.log(`first lobby frame   median ${times[2].toFixed(0)} ms after navigation ` +
              `(runs: ${times.map((t) => t.toFixed(0)).join(", ")} ms)`);
})().catch((e) => { console.error(e); process.exit(1); });
