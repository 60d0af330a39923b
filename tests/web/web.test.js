// The browser build in Debian's headless Chromium: the lobby, a scripted walk whose pictures
// match the desktop headless build's, the card game and a battle on the server inside the page,
// saves that survive a hidden page and a reload, taps on a phone-sized screen, and requests to a
// game server at an address through the browser's fetch.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {execFileSync} = require("node:child_process");
const h = require("./harness");

const CLOCK = "1700000000";
const ME = "70000000028";  // the player ID a first start on this clock makes
let site;
let chromium;

test.before(async () => {
  assert.ok(fs.existsSync(path.join(h.site, "tindarels.wasm")), "build it first: scripts/build-web.sh");
  site = await h.serveSite();
  chromium = await h.launch();
});
test.after(async () => {
  if (chromium) await chromium.close();
  if (site) await site.close();
});

// Record files made by the contact sheet's helper: {name: bytes}.
function records(...words) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tindarels-web-records-"));
  const file = path.join(dir, "Tindarels.dat");
  execFileSync(path.join(h.desktop, "tools/contactsheet/tindarels_sheet"), ["player", file, ...words]);
  const out = {"Tindarels.dat": fs.readFileSync(file)};
  fs.rmSync(dir, {recursive: true, force: true});
  return out;
}

// Runs `script` (one event per line; "shot NAME" without a folder) in the desktop headless game
// and in the page, from the same record files; resolves to {desktop, web, page} with
// desktop[NAME] and web[NAME] the PNG bytes of each shot.
async function bothWays(script, {args = [], files = {}} = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tindarels-web-walk-"));
  const data = path.join(dir, "data");
  fs.mkdirSync(data);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(data, name), bytes);
  const names = [...script.matchAll(/shot (\S+)/g)].map((m) => m[1]);
  const desktopScript = script.replace(/shot (\S+)/g, (_, n) => `shot ${path.join(dir, n)}.png`);
  fs.writeFileSync(path.join(dir, "walk.txt"), desktopScript);
  execFileSync(path.join(h.desktop, "tindarels"),
               ["--headless", "--data-dir", data + "/", "--clock", CLOCK, "--script",
                path.join(dir, "walk.txt"), ...args],
               {env: {...process.env, SDL_AUDIODRIVER: "dummy"}, stdio: "ignore", timeout: 300000});
  const desktop = {};
  for (const n of names) desktop[n] = fs.readFileSync(path.join(dir, n + ".png"));
  fs.rmSync(dir, {recursive: true, force: true});

  const pageFiles = {"/tmp/walk.txt": script.replace(/shot (\S+)/g, "shot /tmp/$1.png")};
  for (const [name, bytes] of Object.entries(files)) pageFiles["/data/" + name] = Array.from(bytes);
  const page = await h.openGame(chromium.browser, site.url, {
    arguments: ["--clock", CLOCK, "--script", "/tmp/walk.txt", ...args], files: pageFiles});
  await page.waitForFunction(() => window.tindarelsState && window.tindarelsState.ended !== null,
                             {timeout: 300000, polling: 100});
  assert.strictEqual(await page.evaluate(() => window.tindarelsState.ended), 0, "the page's run ends well");
  const web = {};
  for (const n of names) web[n] = await h.readFile(page, `/tmp/${n}.png`);
  return {desktop, web, page};
}

// SIMD blitters and font builds differ by a level or two on a few pixels: a pixel counts as
// different past 8 levels, and a picture as the same when under half a per cent of them are.
function assertSamePictures(run) {
  for (const name of Object.keys(run.desktop)) {
    assert.ok(run.web[name], `the page wrote ${name}`);
    if (process.env.TINDARELS_WEB_KEEP) {
      fs.writeFileSync(path.join(process.env.TINDARELS_WEB_KEEP, `${name}-desktop.png`), run.desktop[name]);
      fs.writeFileSync(path.join(process.env.TINDARELS_WEB_KEEP, `${name}-web.png`), run.web[name]);
    }
    const share = h.pixelDifference(run.desktop[name], run.web[name]);
    assert.ok(share < 0.005, `${name}: ${(100 * share).toFixed(2)}% of the pixels differ`);
  }
}

test("the page shows the lobby, and a walk into a machine and a spin looks as on the desktop",
     async () => {
  const run = await bothWays(
      "30 shot lobby\n40 tap 360 800\n110 shot machine\n730 tap 380 60\n790 shot spin\n900 quit\n");
  assertSamePictures(run);
  const log = (await h.readFile(run.page, "/data/tindarels.log")).toString();
  assert.match(log, /CasinoSlot;init\(\) g_Index=1/);
  assert.match(log, /saveMyInfo\.gold=(?!5000\b)\d+/, "the spin's cost was saved");
  await run.page.close();
});

test("the card game looks as on the desktop, and a battle plays to its prize on the page's server",
     async () => {
  const cards = await bothWays("30 shot cards\n40 tap 160 82\n150 tap 600 596\n180 shot cards-win\n" +
                               "200 quit\n", {
    args: ["--scene", "MiniGame"],
    files: records(`userID=${ME}`, "userName=Player", "registered=1", "gold=125000", "coin=480",
                   "SymbolType=1", "WinGold=500"),
  });
  assertSamePictures(cards);
  await cards.page.close();

  // Lobby -> battle lobby -> the first battle; SPIN until the credits run out; the 20 minutes
  // pass; the end-of-battle popup's close; the ranking screen, its newest battle, its back button.
  let script = "1 settle\n10 tap 100 140\n80 settle\n90 tap 505 740\n160 settle\n400 tap 260 30\n";
  for (let frame = 500; frame < 1300; frame += 100) script += `${frame} tap 380 60\n`;
  script += "1300 settle\n1301 advance 1200\n1310 tap 590 1100\n1311 settle\n1400 tap 600 140\n" +
            "1460 advance 700\n1470 tap 161 85\n1471 settle\n1480 tap 670 1250\n1500 quit\n";
  const battle = await bothWays(script);
  const log = (await h.readFile(battle.page, "/data/tindarels.log")).toString();
  assert.match(log, /the embedded game server answers in process/);
  assert.doesNotMatch(log, /http: GET/, "every request was answered");
  assert.doesNotMatch(log, /response code: 4/, "no request was refused");
  const history = await h.readFile(battle.page, "/data/TindarelRankingInfoResult.dat");
  assert.ok(history && history.length > 0, "the battle went into the history");
  assert.ok(await h.readFile(battle.page, "/data/tindarels-server.db"), "the page's server kept its database");
  await battle.page.close();
});

// The page's record of the player, as the page's file system holds it.
const recordOf = (page) => h.readFile(page, "/data/Tindarels.dat");

test("a spin's result survives a hidden page and a reload", async () => {
  const context = await chromium.browser.createBrowserContext();
  // On a fixed clock the spin's outcome is the same on every run.
  const page = await h.openGame(chromium.browser, site.url, {arguments: ["--clock", CLOCK]},
                                {width: 720, height: 1280}, context);
  await h.waitFrames(page, 30);
  const fresh = await recordOf(page);
  // Into the first machine, and SPIN once the coin box has paid out credits (as on the desktop).
  const at = async (x, y) => page.mouse.click(x, 1280 - y);
  await at(360, 800);
  await h.waitFrames(page, 900);
  await at(380, 60);
  await h.waitFrames(page, 180);
  // Hidden: the quit save, then the write to IndexedDB.
  const syncs = await page.evaluate(() => window.tindarelsState.syncs);
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", {value: "hidden", configurable: true});
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await page.waitForFunction((n) => window.tindarelsState.syncs > n, {timeout: 30000}, syncs);
  const kept = await recordOf(page);
  const gold = (record) => record.readInt32LE(56);  // the player's gold in the record's layout
  assert.ok(kept && gold(kept) !== gold(fresh), `the spin left the ${gold(fresh)} gold as it was`);
  // What IndexedDB itself holds now, before any save on the way out of the page.
  const stored = await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open("/data");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/Tindarels.dat");
      get.onsuccess = () => resolve(get.result ? Array.from(get.result.contents) : null);
      get.onerror = () => reject(get.error);
    };
  }));
  assert.ok(stored && Buffer.from(stored).equals(kept), "the hidden page wrote its record through");

  await page.reload();
  await h.waitFrames(page, 30);
  assert.strictEqual(gold(await recordOf(page)), gold(kept), "the reloaded page reads the record back");
  await context.close();
});

test("taps on a 390 x 844 phone screen at 3x density land on the buttons they touch", async () => {
  // Desktop pictures of the lobby with and without the options popup its OPTIONS button opens.
  const desktop = await bothWays("40 shot lobby\n50 tap 610 48\n90 shot options\n100 quit\n");
  await desktop.page.close();
  const page = await h.openGame(chromium.browser, site.url, {arguments: ["--clock", CLOCK]},
                                {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                                 hasTouch: true});
  await h.waitFrames(page, 40);
  // The 720 x 1280 screen letterboxed into the viewport: 390 wide, centred vertically.
  const box = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return {x: r.left, y: r.top, w: r.width, h: r.height};
  });
  assert.ok(Math.abs(box.w - 390) < 1 && Math.abs(box.h - 390 * 1280 / 720) < 1, JSON.stringify(box));
  assert.ok(Math.abs(box.y - (844 - box.h) / 2) < 1, "letterboxed, centred");
  await page.touchscreen.tap(box.x + 610 * box.w / 720, box.y + (1280 - 48) * box.h / 1280);
  await h.waitFrames(page, 40);
  const shown = Buffer.from((await page.evaluate(() =>
    document.getElementById("screen").toDataURL("image/png"))).split(",")[1], "base64");
  const toOptions = h.pixelDifference(desktop.desktop.options, shown);
  const toLobby = h.pixelDifference(desktop.desktop.lobby, shown);
  assert.ok(toOptions < toLobby / 4, `options ${toOptions}, lobby ${toLobby}: the tap opened the options`);
  await page.close();
});

test("against a game server at an address, the page's requests go out through fetch", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tindarels-web-server-"));
  const {spawn} = require("node:child_process");
  const server = spawn(path.join(h.desktop, "tindarels-server"),
                       ["--port", "0", "--db", path.join(dir, "server.db"), "--quiet"],
                       {stdio: ["ignore", "pipe", "pipe"]});
  try {
    const base = await new Promise((resolve, reject) => {
      let out = "";
      const timer = setTimeout(() => reject(new Error("the server did not start: " + out)), 30000);
      const read = (chunk) => {
        out += chunk;
        const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      };
      server.stdout.on("data", read);
      server.stderr.on("data", read);
    });
    // The page and the server are on different origins: the server's replies allow that.
    const page = await h.openGame(chromium.browser, site.url,
                                  {arguments: ["--server", base, "--ad-server", base, "--clock", CLOCK]});
    await h.waitFrames(page, 120);
    const log = (await h.readFile(page, "/data/tindarels.log")).toString();
    assert.doesNotMatch(log, /answers in process/);
    assert.doesNotMatch(log, /http: GET/, "every request was answered");
    assert.match(log, /response code: 200/, "the lobby's account report was answered");
    await page.close();
  } finally {
    server.kill("SIGTERM");
    await new Promise((done) => server.once("exit", done));
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
