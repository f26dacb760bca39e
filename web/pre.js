// The page around the game: its options from the address, the storage on the browser's database,
// the letterbox, full screen and audio on the first touch, the back button, the page being hidden,
// and a small window.tavlorin object that tests (and curious players) can read the game through.
// Runs inside the game's module, before the runtime starts.
(function () {
  "use strict";
  var STORAGE_DIR = "/storage";  // the folder web_main.cpp gives the game's storage
  var canvas = Module.canvas || document.getElementById("canvas");
  var statusBox = document.getElementById("status");
  var statusText = document.getElementById("status-text");
  var statusFill = document.getElementById("status-fill");
  var endedBox = document.getElementById("ended");

  // --- options: ?autoplay=1&speed=8&room=list_lagu&os=android&seed=3&ads=local ----------------
  var args = [];
  var params = new URLSearchParams(window.location.search);
  var on = function (v) { return v === "" || v === "1" || v === "true" || v === "yes" || v === "on"; };
  if (params.has("autoplay") && on(params.get("autoplay"))) args.push("--autoplay");
  if (params.has("smooth") && !on(params.get("smooth"))) args.push("--no-smooth");
  ["speed", "room", "os", "seed", "ads"].forEach(function (name) {
    if (params.has(name)) args.push("--" + name, params.get(name));
  });
  Module.arguments = args;

  // --- status while loading -----------------------------------------------------------------
  Module.setStatus = function (text) {
    if (!statusText) return;
    // emscripten reports "Downloading data... (done/total)" while the data file arrives.
    var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
    if (m && statusFill) statusFill.style.width = Math.round(100 * m[1] / m[2]) + "%";
    if (text) statusText.textContent = text.replace(/\s*\(.*\)$/, "…");
  };
  Module.printErr = function (text) { console.warn(text); };
  Module.print = function (text) { console.log(text); };

  var state = { started: false, ended: false, failed: null, pendingStores: 0, syncs: 0,
                syncErrors: 0, idleWaiters: [] };

  function showFailure(text) {
    state.failed = text;
    if (statusBox) statusBox.hidden = false;
    if (statusText) statusText.textContent = "The game could not start: " + text;
    if (statusFill && statusFill.parentNode) statusFill.parentNode.hidden = true;
  }
  Module.onAbort = function (what) { showFailure(String(what)); };

  // --- storage on IndexedDB -------------------------------------------------------------------
  // The game's storage folder is in memory; it is filled from the database before main(). After
  // each store the page writes that one file to the database (in the entry form the file system's
  // own IndexedDB layer reads back), and only that one: a copy of the whole folder would delete
  // what another tab of the game has stored since this one started. Each stored file is also
  // mirrored in localStorage, which every tab of the page reads at once and synchronously: before
  // a best score is compared with its file, the game asks for the file again (refreshFile), and
  // gets what any tab stored last.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(STORAGE_DIR);
    FS.mount(IDBFS, {}, STORAGE_DIR);
    addRunDependency("tavlorin-storage");
    FS.syncfs(true, function (err) {
      if (err) console.warn("tavlorin: the saved settings and scores could not be read:", err);
      removeRunDependency("tavlorin-storage");
    });
  });

  var MIRROR_PREFIX = "tavlorin:", MIRROR_MAX_BYTES = 65536;
  function pathOf(name) { return STORAGE_DIR + "/" + name; }
  function bytesToLatin1(bytes) {
    var out = "";
    for (var i = 0; i < bytes.length; i += 8192) out += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return out;
  }
  function latin1ToBytes(text) {
    var out = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) out[i] = text.charCodeAt(i) & 0xff;
    return out;
  }
  function mirror(name, bytes) {
    try {
      if (bytes && bytes.length <= MIRROR_MAX_BYTES) window.localStorage.setItem(MIRROR_PREFIX + name, bytesToLatin1(bytes));
      else window.localStorage.removeItem(MIRROR_PREFIX + name);
    } catch (e) { /* no localStorage here (a private window): the database alone */ }
  }
  function storageIdle() { return state.pendingStores === 0; }
  function storeDone(err, name) {
    state.pendingStores--;
    state.syncs++;
    if (err) { state.syncErrors++; console.warn("tavlorin: " + name + " not saved:", err); }
    if (!storageIdle()) return;
    var waiters = state.idleWaiters; state.idleWaiters = [];
    waiters.forEach(function (resolve) { resolve(); });
  }
  // One file of the folder to the database: put when it is there, deleted when it is not.
  Module.tavlorinStoreFile = function (name) {
    var path = pathOf(name), entry = null;
    try {
      var st = FS.stat(path);
      if (FS.isFile(st.mode)) entry = { timestamp: st.mtime, mode: st.mode, contents: FS.readFile(path) };
    } catch (e) { entry = null; }
    mirror(name, entry && entry.contents);
    state.pendingStores++;
    IDBFS.getDB(STORAGE_DIR, function (err, db) {
      if (err) return storeDone(err, name);
      try {
        var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        var store = tx.objectStore(IDBFS.DB_STORE_NAME);
        if (entry) store.put(entry, path); else store.delete(path);
        tx.oncomplete = function () { storeDone(null, name); };
        tx.onabort = tx.onerror = function () { storeDone(tx.error || "aborted", name); };
      } catch (e) { storeDone(e, name); }
    });
  };
  // The latest copy of one file that any tab stored, into this tab's folder (synchronous).
  Module.tavlorinRefreshFile = function (name) {
    var text = null;
    try { text = window.localStorage.getItem(MIRROR_PREFIX + name); } catch (e) { return; }
    if (text === null) return;
    var path = pathOf(name), now = null;
    try { now = bytesToLatin1(FS.readFile(path)); } catch (e) { now = null; }
    if (now !== text) FS.writeFile(path, latin1ToBytes(text));
  };

  // --- the letterbox: the canvas as large as fits, keeping 2:3 -------------------------------
  // Its pixels follow the screen's (up to twice the CSS size, never fewer than the game's own
  // 640 x 960), so that text stays sharp on a phone; the game draws into whatever size it has.
  function fit() {
    var vw = window.innerWidth, vh = window.innerHeight;
    if (window.visualViewport) { vw = window.visualViewport.width; vh = window.visualViewport.height; }
    var scale = Math.min(vw / 640, vh / 960);
    canvas.style.width = (640 * scale) + "px";
    canvas.style.height = (960 * scale) + "px";
    var ratio = Math.min(window.devicePixelRatio || 1, 2);
    var w = Math.max(640, Math.round(640 * scale * ratio / 2) * 2);
    var h = w * 3 / 2;
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
  }
  fit();
  window.addEventListener("resize", fit);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);

  // --- no page gestures: pinch, double-tap zoom, long-press menus, pull-to-refresh ----------------
  var stop = function (e) { if (e.cancelable) e.preventDefault(); };
  document.addEventListener("touchmove", stop, { passive: false });
  document.addEventListener("gesturestart", stop, { passive: false });
  document.addEventListener("dblclick", stop, { passive: false });
  document.addEventListener("contextmenu", stop);
  document.addEventListener("selectstart", stop);

  // --- the first touch: audio, full screen, the back button's history entry --------------------
  var guardArmed = false;
  function armBackGuard() {
    if (guardArmed) return;
    guardArmed = true;
    history.pushState({ tavlorin: "game" }, "");
  }
  function resumeAudio() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  var wentFullScreen = false;
  function firstTouch(e) {
    resumeAudio();
    // Browsers only keep a history entry made in answer to the player, so it is made here.
    if (state.started) armBackGuard();
    if (!wentFullScreen && e.pointerType === "touch") {
      wentFullScreen = true;
      var el = document.documentElement;
      var request = el.requestFullscreen || el.webkitRequestFullscreen;
      if (request && !document.fullscreenElement) {
        try {
          var p = request.call(el, { navigationUI: "hide" });
          if (p && p.then) {
            p.then(function () {
              if (screen.orientation && screen.orientation.lock) screen.orientation.lock("portrait").catch(function () {});
            }).catch(function () {});
          }
        } catch (err) { /* not allowed here: the page plays as it is */ }
      }
    }
  }
  window.addEventListener("pointerup", firstTouch, true);
  window.addEventListener("keydown", resumeAudio, true);

  window.addEventListener("popstate", function () {
    if (!state.started || state.ended) return;
    guardArmed = false;
    if (Module._tavlorin_back()) armBackGuard();
  });

  // --- the page hidden: the system pauses the game ---------------------------------------------
  document.addEventListener("visibilitychange", function () {
    if (!state.started || state.ended) return;
    var sdl = Module.SDL2;
    var ctx = sdl && sdl.audioContext;
    if (document.hidden) {
      // What the game stores on the way (every store goes to the database as it is made).
      Module._tavlorin_page_hidden();
      if (ctx && ctx.state === "running") { state.audioWasRunning = true; ctx.suspend(); }
    } else {
      Module._tavlorin_page_shown();
      if (ctx && state.audioWasRunning) { state.audioWasRunning = false; ctx.resume(); }
    }
  });

  // --- the page left: the game ends, storing what it stores on the way out ----------------------
  window.addEventListener("pagehide", function () {
    if (!state.started || state.ended) return;
    state.endedByLeaving = true;
    Module._tavlorin_page_closing();  // its stores go to the database one by one, as ever
  });
  // Back to a page kept by the browser after that end: start afresh.
  window.addEventListener("pageshow", function (e) {
    if (e.persisted && state.endedByLeaving) window.location.reload();
  });

  // --- what the game tells the page -------------------------------------------------------------
  Module.tavlorinStarted = function () {
    fit();  // SDL gave the canvas the game's own size when it made the window
    state.started = true;
    state.startedAt = performance.now();
    if (statusBox) statusBox.hidden = true;
  };
  // Each room the player sees, with the page's time (ms since the navigation started).
  state.rooms = [];
  Module.tavlorinRoomEntered = function (room) { state.rooms.push({ room: room, at: performance.now() }); };
  Module.tavlorinEnded = function () {
    state.ended = true;
    if (endedBox) {
      endedBox.hidden = false;
      endedBox.addEventListener("click", function () { window.location.reload(); });
    }
  };
  Module.tavlorinFailed = function (text) { showFailure(text); };

  // --- window.tavlorin: reading the game from outside --------------------------------------------
  window.tavlorin = {
    get started() { return state.started; },
    get ended() { return state.ended; },
    get failed() { return state.failed; },
    get startedAt() { return state.startedAt; },
    get rooms() { return state.rooms.slice(); },
    get storageSyncs() { return state.syncs; },
    get storageErrors() { return state.syncErrors; },
    storageIdle: storageIdle,
    // Resolves once every store so far is in the database.
    whenStored: function () {
      return storageIdle() ? Promise.resolve() : new Promise(function (r) { state.idleWaiters.push(r); });
    },
    room: function () { return state.started ? UTF8ToString(Module._tavlorin_room()) : ""; },
    frame: function () { return state.started ? Module._tavlorin_frame() : 0; },
    dump: function () { return state.started ? JSON.parse(UTF8ToString(Module._tavlorin_dump())) : null; },
    global: function (name) { var d = this.dump(); return d && d.globals ? d.globals[name] : undefined; },
    storedFile: function (name) {
      try { return FS.readFile(STORAGE_DIR + "/" + name, { encoding: "utf8" }); } catch (e) { return null; }
    }
  };
})();
