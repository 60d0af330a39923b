// The page around the game: the loading bar, the canvas the game presents to (letterboxed by the
// style sheet), input, the data folder in IndexedDB, and the page's hide and close.
"use strict";
(function () {
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", {alpha: false});
  const image = context.createImageData(720, 1280);
  const pixels = new Uint32Array(image.data.buffer);
  const text = document.getElementById("text");
  const test = window.tindarelsTest || {};  // set by the browser tests before the page loads
  // InputEvent::Type in engine/backend/Backend.h.
  const Input = {began: 0, moved: 1, ended: 2, cancelled: 3, back: 4, backspace: 8, ret: 9};
  const DATA = "/data";
  let dirty = false;
  let syncing = false;
  let started = false;
  let textActive = false;

  const state = window.tindarelsState = {frames: 0, firstFrameMs: null, syncs: 0, ended: null};

  function sync(then) {
    if (syncing) { dirty = true; if (then) setTimeout(() => sync(then), 20); return; }
    syncing = true;
    dirty = false;
    FS.syncfs(false, (error) => {
      syncing = false;
      state.syncs++;
      if (error) console.warn("tindarels: the data folder could not be written", error);
      if (then) then(error);
    });
  }

  // Every write of the data folder ends in a close, a rename (a save's commit) or an unlink.
  function watchWrites() {
    for (const name of ["close", "rename", "unlink"]) {
      const inner = FS[name];
      FS[name] = function (target) {
        const path = typeof target === "string" ? target : (target && target.path) || "";
        if (path.startsWith(DATA + "/")) dirty = true;
        return inner.apply(this, arguments);
      };
    }
  }

  function design(event) {
    const box = canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * 720 / box.width,
            1280 - (event.clientY - box.top) * 1280 / box.height];
  }
  function touchId(event) { return event.pointerType === "mouse" ? 0 : 1 + (event.pointerId % 100000); }
  function send(type, event) {
    if (!started) return;
    const [x, y] = event ? design(event) : [0, 0];
    Module._tindarels_input(type, event ? touchId(event) : 0, x, y);
  }
  const down = new Set();
  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType === "mouse" && e.button !== 0) return;
    canvas.setPointerCapture(e.pointerId);
    down.add(e.pointerId);
    send(Input.began, e);
    e.preventDefault();
  });
  canvas.addEventListener("pointermove", (e) => { if (down.has(e.pointerId)) send(Input.moved, e); });
  canvas.addEventListener("pointerup", (e) => {
    if (!down.delete(e.pointerId)) return;
    send(Input.ended, e);
    if (textActive) text.focus();
  });
  canvas.addEventListener("pointercancel", (e) => { if (down.delete(e.pointerId)) send(Input.cancelled, e); });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // The back key: Escape, and the browser's back gesture (a history entry of our own catches it).
  history.pushState({tindarels: true}, "");
  window.addEventListener("popstate", () => {
    send(Input.back);
    history.pushState({tindarels: true}, "");
  });
  window.addEventListener("keydown", (e) => {
    if (e.key === "Escape") { send(Input.back); e.preventDefault(); return; }
    if (!textActive) return;
    if (e.key === "Backspace") { send(Input.backspace); e.preventDefault(); }
    if (e.key === "Enter") { send(Input.ret); e.preventDefault(); }
  });
  text.addEventListener("input", () => {
    if (started && text.value) Module.ccall("tindarels_text", null, ["string"], [text.value]);
    text.value = "";
  });

  // Hidden or closed: the game saves as at its end, then the data folder is written.
  function leave() {
    if (!started) return;
    Module._tindarels_save();
    sync();
  }
  document.addEventListener("visibilitychange", () => {
    if (!started) return;
    if (document.visibilityState === "hidden") {
      Module._tindarels_background(1);
      leave();
    } else {
      Module._tindarels_background(0);
    }
  });
  window.addEventListener("pagehide", leave);

  const status = document.getElementById("status");
  const fill = document.getElementById("fill");
  window.Module = {
    canvas: canvas,
    arguments: ["--data-dir", DATA + "/"].concat(test.arguments || []),
    preRun: [function () {
      ENV.XDG_CONFIG_HOME = DATA + "/config";
      FS.mkdir(DATA);
      FS.mount(IDBFS, {}, DATA);
      addRunDependency("tindarels-data");
      FS.syncfs(true, (error) => {
        if (error) console.warn("tindarels: the data folder could not be read", error);
        for (const [path, content] of Object.entries(test.files || {})) {
          FS.mkdirTree(path.substring(0, path.lastIndexOf("/")) || "/");
          FS.writeFile(path, Array.isArray(content) ? new Uint8Array(content) : content);
        }
        watchWrites();
        removeRunDependency("tindarels-data");
      });
    }],
    onRuntimeInitialized: function () { started = true; },
    setStatus: function (message) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(message || "");
      if (m) fill.style.width = (100 * Number(m[1]) / Number(m[2])) + "%";
      if (message) status.textContent = message.replace(/\s*\(.*\)$/, "") || "Loading…";
    },
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    tindarelsPresent: function (pointer, width, height, pitch) {
      const source = new Uint32Array(HEAPU8.buffer, pointer, (pitch / 4) * height);
      const stride = pitch / 4;
      for (let y = 0, o = 0; y < height; y++) {
        const row = y * stride;
        for (let x = 0; x < width; x++, o++) {
          const v = source[row + x];  // 0xAARRGGBB
          pixels[o] = 0xff000000 | ((v & 0xff) << 16) | (v & 0xff00) | ((v >>> 16) & 0xff);
        }
      }
      context.putImageData(image, 0, 0);
      if (state.firstFrameMs === null) {
        state.firstFrameMs = performance.now();
        document.getElementById("loading").style.display = "none";
      }
      state.frames++;
    },
    tindarelsAfterFrame: function () { if (dirty && !syncing) sync(); },
    tindarelsTextInput: function (active) {
      textActive = active;
      if (active) text.focus(); else text.blur();
    },
    tindarelsEnded: function (code) {
      state.ended = code;
      sync();
      const box = document.getElementById("loading");
      box.style.display = "block";
      status.textContent = "The game has ended. Reload the page to play again.";
      fill.parentNode.style.display = "none";
    },
  };

  if ("serviceWorker" in navigator && location.protocol !== "file:" && !test.noServiceWorker) {
    window.addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
  }
})();
