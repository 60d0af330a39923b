// What the browser tests share: a static server for the built site on 127.0.0.1, Debian's
// Chromium started headless over its DevTools protocol, pages of the game, and picture
// comparison.
"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const {execFileSync} = require("node:child_process");
const puppeteer = require("puppeteer-core");
const {PNG} = require("pngjs");

const root = path.resolve(__dirname, "../..");
const site = process.env.TINDARELS_WEB_SITE || path.join(root, "build-web/site");
const desktop = process.env.TINDARELS_DESKTOP_BUILD || path.join(root, "build");

const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
               ".data": "application/octet-stream", ".json": "application/json",
               ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml"};

// Serves the site; resolves to {url, close}.
function serveSite() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(site, name === "/" ? "index.html" : name);
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch (e) { /* next */ }
  }
  throw new Error("no chromium on PATH (scripts/setup.sh installs it)");
}

async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "tindarels-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${userDataDir}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          ignoreDefaultArgs: true, protocolTimeout: 180000});
  return {browser, close: async () => {
    await browser.close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  }};
}

// Opens the game; `test` becomes window.tindarelsTest (arguments, files) before the page runs.
// Each call gets a browser context of its own (an empty IndexedDB) unless `context` is given.
async function openGame(browser, url, test = {}, viewport = {width: 540, height: 960}, context = null) {
  const page = await (context || await browser.createBrowserContext()).newPage();
  await page.setViewport(viewport);
  page.on("console", (m) => { if (process.env.TINDARELS_WEB_VERBOSE) console.log("page:", m.text()); });
  await page.evaluateOnNewDocument((t) => { window.tindarelsTest = t; }, {noServiceWorker: true, ...test});
  await page.goto(url);
  return page;
}

async function waitFrames(page, count, timeout = 120000) {
  const start = await page.evaluate(() => window.tindarelsState ? window.tindarelsState.frames : 0);
  await page.waitForFunction((n) => window.tindarelsState && window.tindarelsState.frames >= n,
                             {timeout, polling: 50}, start + count);
}

async function readFile(page, file) {
  const bytes = await page.evaluate((f) => {
    try { return Array.from(FS.readFile(f)); } catch (e) { return null; }
  }, file);
  return bytes && Buffer.from(bytes);
}

// The share of pixels whose channels differ by more than `levels`.
function pixelDifference(pngA, pngB, levels = 8) {
  const a = PNG.sync.read(pngA);
  const b = PNG.sync.read(pngB);
  if (a.width !== b.width || a.height !== b.height) return 1;
  let off = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.abs(a.data[i] - b.data[i]) > levels || Math.abs(a.data[i + 1] - b.data[i + 1]) > levels ||
        Math.abs(a.data[i + 2] - b.data[i + 2]) > levels) off++;
  }
  return off / (a.width * a.height);
}

module.exports = {root, site, desktop, serveSite, launch, openGame, waitFrames, readFile,
                  pixelDifference};
