// The page around the game: its options from the address, the storage on the browser's database,
// the letterbox, full screen and audio on the first touch, the back button, the page being hidden,
// and a small window.tavlorin object that tests (and curious players) can read the game through.
// Runs inside the game's module, before the runtime starts (on the page only: the threaded
// build's workers load the same script, and have no page).
(function () {
  "use strict";
  if (Module["ENVIRONMENT_IS_PTHREAD"]) return;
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

  // --- the build's name -----------------------------------------------------------------------
  // index.html names the build (scripts/web/build.sh); its Module.locateFile asks for the page's
  // other files as NAME?v=BUILD, addresses the server lets the browser keep for long and the
  // service worker keeps.
  var buildMeta = document.querySelector('meta[name="tavlorin-build"]');
  var BUILD = buildMeta ? buildMeta.getAttribute("content") : "dev";
  if (!Module.locateFile) {
    Module.locateFile = function (path, prefix) {
      return (prefix || "") + path + (BUILD && BUILD !== "dev" ? "?v=" + BUILD : "");
    };
  }

  // --- status while loading -----------------------------------------------------------------
  function megabytes(bytes) { return (bytes / 1048576).toFixed(1) + " MB"; }
  Module.setStatus = function (text) {
    if (!statusText) return;
    // emscripten reports "Downloading data... (done/total)" while the data file arrives: shown
    // as bytes of bytes.
    var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
    if (m) {
      var done = Number(m[1]), total = Number(m[2]);
      if (statusFill) statusFill.style.width = Math.round(100 * done / total) + "%";
      statusText.textContent = "Loading the game: " + megabytes(done) + " of " + megabytes(total);
      state.loadingText = statusText.textContent;
      return;
    }
    if (text) statusText.textContent = /^Running/.test(text) ? "Starting…" : text.replace(/\s*\(.*\)$/, "…");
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

  // --- storage on IndexedDB, mirrored in localStorage -----------------------------------------
  // The game's storage folder is in memory; it is filled from the database before main(). After
  // each store the page writes that one file to the database (in the entry form the file system's
  // own IndexedDB layer reads back), and only that one: a copy of the whole folder would delete
  // what another tab of the game has stored since this one started. Each stored file is also
  // mirrored in localStorage, which every tab of the page reads at once and synchronously: before
  // a best score is compared with its file, the game asks for the file again (refreshFile), and
  // gets what any tab stored last. The mirror is also what the page falls back on: it is read at
  // start where the database holds nothing newer (a database that failed, or none at all).
  //
  // state.database: "idb" while the database works, "failed" once it has refused (opening it or
  // a store), "none" in a browser without one. A store the page cannot make durable is answered
  // as refused, so that the game says BEST NOT SAVED; a refusal that only comes later (the
  // database's answer is not synchronous) is shown on the page.
  function hasIndexedDB() {
    try { return typeof window.indexedDB !== "undefined" && window.indexedDB !== null; } catch (e) { return false; }
  }
  state.database = hasIndexedDB() ? "idb" : "none";
  state.databaseError = null;
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(STORAGE_DIR);
    if (state.database === "none") {
      // The file system's IndexedDB layer would abort the page here: the folder stays in memory,
      // filled from (and stored to) localStorage alone.
      restoreFromMirror();
      notice("This browser has no database for the game: settings and best scores are kept in its local storage only.");
      return;
    }
    FS.mount(IDBFS, {}, STORAGE_DIR);
    addRunDependency("tavlorin-storage");
    FS.syncfs(true, function (err) {
      if (err) {
        state.database = "failed";
        state.databaseError = String(err && err.message || err);
        console.warn("tavlorin: the saved settings and scores could not be read from the database:", err);
      }
      restoreFromMirror();
      removeRunDependency("tavlorin-storage");
    });
  });

  var MIRROR_PREFIX = "tavlorin:", MIRROR_TIME_PREFIX = "tavlorin-at:", MIRROR_MAX_BYTES = 65536;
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
  // The file in localStorage (or its removal): "ok", "too-big" (not mirrored), "full" or "failed".
  // The replays (a folder of the storage) are mirrored as well, but never at the cost of the rest:
  // where local storage is full, the oldest mirrored replays make room for any other file.
  function isReplay(name) { return /^replays\//.test(name); }
  function mirror(name, bytes) {
    try {
      if (bytes && bytes.length <= MIRROR_MAX_BYTES) {
        var text = bytesToLatin1(bytes);
        for (;;) {
          try {
            window.localStorage.setItem(MIRROR_PREFIX + name, text);
            break;
          } catch (e) {
            if (!isFull(e) || isReplay(name) || !dropOldestMirroredReplay()) throw e;
          }
        }
        window.localStorage.setItem(MIRROR_TIME_PREFIX + name, String(Date.now()));
        return "ok";
      }
      window.localStorage.removeItem(MIRROR_PREFIX + name);
      window.localStorage.removeItem(MIRROR_TIME_PREFIX + name);
      return bytes ? "too-big" : "ok";
    } catch (e) {
      return isFull(e) ? "full" : "failed";
    }
  }
  function isFull(e) { return !!e && (e.name === "QuotaExceededError" || e.code === 22); }
  function dropOldestMirroredReplay() {
    var oldest = null, oldestAt = Infinity;
    mirroredNames().forEach(function (name) {
      if (!isReplay(name)) return;
      var at = Number(window.localStorage.getItem(MIRROR_TIME_PREFIX + name)) || 0;
      if (at < oldestAt) { oldest = name; oldestAt = at; }
    });
    if (oldest === null) return false;
    window.localStorage.removeItem(MIRROR_PREFIX + oldest);
    window.localStorage.removeItem(MIRROR_TIME_PREFIX + oldest);
    return true;
  }
  function mirroredNames() {
    var names = [];
    try {
      for (var i = 0; i < window.localStorage.length; i++) {
        var key = window.localStorage.key(i);
        if (key && key.indexOf(MIRROR_PREFIX) === 0) names.push(key.substring(MIRROR_PREFIX.length));
      }
    } catch (e) { /* no localStorage here (a private window) */ }
    return names;
  }
  function modifiedMs(path) {
    try { return +new Date(FS.stat(path).mtime); } catch (e) { return null; }
  }
  // Each mirrored file into the folder where the database gave nothing newer: the database's copy
  // is missing, or older than the mirror's (a store the database refused).
  function restoreFromMirror() {
    mirroredNames().forEach(function (name) {
      var text, at;
      try {
        text = window.localStorage.getItem(MIRROR_PREFIX + name);
        at = Number(window.localStorage.getItem(MIRROR_TIME_PREFIX + name)) || 0;
      } catch (e) { return; }
      // Bare names, and the replays' folder: nothing else is mirrored.
      if (text === null || (name.indexOf("/") >= 0 && !/^replays\/[^\/]+$/.test(name))) return;
      var path = pathOf(name), held = modifiedMs(path);
      if (held !== null && !(at > held)) return;
      try {
        if (held !== null && bytesToLatin1(FS.readFile(path)) === text) return;
        if (name.indexOf("/") >= 0) FS.mkdirTree(path.substring(0, path.lastIndexOf("/")));
        FS.writeFile(path, latin1ToBytes(text));
        state.restoredFromMirror.push(name);
      } catch (e) { console.warn("tavlorin: " + name + " could not be restored from local storage:", e); }
    });
  }
  state.restoredFromMirror = [];
  function storageIdle() { return state.pendingStores === 0; }
  // What a refused file held, in a player's words.
  function whatIsLost(name) {
    if (isReplay(name)) return "The replay of your last run";
    if (/^(setting|vibrate|jarak|play|calibration|controls|window)\.ini$/.test(name)) return "Your settings";
    if (/^songs_/.test(name)) return "The list of your songs";
    return "Your scores";
  }
  function storeDone(err, name, mirrored) {
    state.pendingStores--;
    state.syncs++;
    if (err) {
      state.syncErrors++;
      state.database = "failed";
      state.databaseError = String(err && err.message || err);
      // The browser's own words go to the console; the player is told what it means for them.
      console.warn("tavlorin: " + name + " not saved:", err);
      notice(whatIsLost(name) + (mirrored === "ok"
        ? " could not be saved in this browser's storage; a copy is kept in its local storage for now."
        : " could not be saved: this browser's storage is full or turned off for this page."));
    }
    if (!storageIdle()) return;
    var waiters = state.idleWaiters; state.idleWaiters = [];
    waiters.forEach(function (resolve) { resolve(); });
  }
  // One file of the folder to the database: put when it is there, deleted when it is not. The
  // answer is the game's: {} when the file is (being) kept, {failure: "full" | "other", why} when
  // it is not.
  Module.tavlorinStoreFile = function (name) {
    var path = pathOf(name), entry = null;
    try {
      var st = FS.stat(path);
      if (FS.isFile(st.mode)) entry = { timestamp: st.mtime, mode: st.mode, contents: FS.readFile(path) };
    } catch (e) { entry = null; }
    var mirrored = mirror(name, entry && entry.contents);
    // The results rooms store a new best (berakhir_*): the first is worth keeping for good.
    if (state.started && /^berakhir/.test(UTF8ToString(Module._tavlorin_room()))) askPersistentStorage();
    if (state.database === "none") {
      if (mirrored === "ok") return {};
      state.syncErrors++;
      return { failure: mirrored === "full" ? "full" : "other",
               why: mirrored === "too-big" ? "the file is too large for the browser's local storage"
                                           : "the browser's local storage refused it" };
    }
    // A database that refused once is tried again in the background (it may have come back), but
    // this store is not counted on.
    var failedBefore = state.database === "failed";
    state.pendingStores++;
    try {
      IDBFS.getDB(STORAGE_DIR, function (err, db) {
        if (err) return storeDone(err, name, mirrored);
        try {
          var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
          var store = tx.objectStore(IDBFS.DB_STORE_NAME);
          // A file in a folder of the storage (a replay) needs its folder's entry too: the next
          // start makes the folders from their entries before it writes their files.
          if (entry) parentFolders(name).forEach(function (dir) { putFolderEntry(store, dir); });
          if (entry) store.put(entry, path); else store.delete(path);
          tx.oncomplete = function () {
            if (state.database === "failed") { state.database = "idb"; state.databaseError = null; }
            storeDone(null, name, mirrored);
          };
          tx.onabort = tx.onerror = function () { storeDone(tx.error || "aborted", name, mirrored); };
        } catch (e) { storeDone(e, name, mirrored); }
      });
    } catch (e) { storeDone(e, name, mirrored); }
    if (failedBefore) {
      state.syncErrors++;
      return { failure: "other", why: "the browser's database cannot be written" };
    }
    return {};
  };
  // The storage's folders that hold `name` ("replays/x.replay": /storage/replays), outermost first.
  function parentFolders(name) {
    var dirs = [];
    for (var at = name.indexOf("/"); at > 0; at = name.indexOf("/", at + 1)) dirs.push(pathOf(name.substring(0, at)));
    return dirs;
  }
  function putFolderEntry(store, dir) {
    try {
      var st = FS.stat(dir);
      if (FS.isDir(st.mode)) store.put({ timestamp: st.mtime, mode: st.mode }, dir);
    } catch (e) { /* gone meanwhile: nothing to keep */ }
  }
  // The latest copy of one file that any tab stored, into this tab's folder (synchronous).
  Module.tavlorinRefreshFile = function (name) {
    var text = null;
    try { text = window.localStorage.getItem(MIRROR_PREFIX + name); } catch (e) { return; }
    if (text === null) return;
    var path = pathOf(name), now = null;
    try { now = bytesToLatin1(FS.readFile(path)); } catch (e) { now = null; }
    if (now !== text) FS.writeFile(path, latin1ToBytes(text));
  };
  // Every mirrored file brought up to date, and the game's saved bests and settings read again:
  // what another tab stored while this one sat on the song list shows here.
  function refreshSaved() {
    if (!state.started || state.ended) return;
    mirroredNames().forEach(function (name) {
      if (name.indexOf("/") < 0) Module.tavlorinRefreshFile(name);
    });
    Module._tavlorin_reload_saved();
    state.savedReloads++;
  }
  state.savedReloads = 0;

  // --- a line of the page's own news at the top of the screen, for a few seconds ----------------
  var noticeBox = document.getElementById("notice");
  var noticeTimer = null;
  state.notices = [];
  function notice(text) {
    state.notices.push(text);
    console.warn("tavlorin: " + text);
    if (!noticeBox) return;
    noticeBox.textContent = text;
    noticeBox.hidden = false;
    if (noticeTimer) clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { noticeBox.hidden = true; }, 8000);
  }

  // --- the pause button: a phone without a back key (an iPhone, an app on the home screen) --------
  // It shows while a song plays, in the band above the game where the screen has one, else over
  // the game's top left corner (the score and combo stand on the right), and presses the back key,
  // as the phone's own back button does.
  var pauseButton = document.getElementById("pause");
  var PAUSE_PX = 48, PAUSE_MARGIN_PX = 8;
  function placePauseButton(vw, vh, cw, ch) {
    if (!pauseButton) return;
    var top = (vh - ch) / 2, left = (vw - cw) / 2;
    var inBand = top >= PAUSE_PX + PAUSE_MARGIN_PX;
    pauseButton.style.top = (inBand ? (top - PAUSE_PX) / 2 : top + PAUSE_MARGIN_PX) + "px";
    pauseButton.style.left = (left + PAUSE_MARGIN_PX) + "px";
    pauseButton.classList.toggle("over-game", !inBand);
  }
  if (pauseButton) {
    pauseButton.addEventListener("click", function (e) {
      e.preventDefault();
      if (state.started && !state.ended && !pauseButton.hidden) Module._tavlorin_back();
      pauseButton.blur();
    });
  }
  Module.tavlorinSongPlaying = function (playing) {
    state.songPlaying = playing;
    if (pauseButton) pauseButton.hidden = !playing;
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
    placePauseButton(vw, vh, 640 * scale, 960 * scale);
    placeSongsBar(vw, vh, 640 * scale, 960 * scale);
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

  // --- touches: the canvas's, and the band below it as more of the lanes --------------------------
  // The page reads every touch itself rather than through SDL: each goes to the game with its own
  // timestamp (how long ago it happened, as the game's timing asks), and a touch in the band below
  // the game plays the lanes: the lanes' touch regions reach below the display, to y = 1050, and
  // the band continues them downward (the same x, the point held at the regions' bottom edge), so
  // the whole lower part of a tall phone's screen plays. Touches on the page's own buttons are
  // theirs.
  var LANES_BOTTOM_Y = 1049;
  function isPageControl(el) {
    return !!(el && el.closest && el.closest("button, input, label, a, .page-control"));
  }
  // Small buttons: a touch that begins outside every button of the screen but within a thumb's
  // square (44 CSS px) centred on one goes to that button, the whole touch moved by the same
  // amount, so that a tap presses it and a drag keeps its shape. The game's boxes stay as drawn
  // (they are its rules, and its traces); the rooms that play have none (their lanes take every
  // touch).
  var THUMB_CSS_PX = 44;
  var fingerShifts = {};
  function tapTargets() {
    try { return JSON.parse(UTF8ToString(Module._tavlorin_tap_targets())); } catch (e) { return []; }
  }
  function thumbShift(x, y, cssWidth) {
    var targets = tapTargets(), side = THUMB_CSS_PX * 640 / cssWidth, best = null, bestDistance = Infinity;
    for (var i = 0; i < targets.length; i++) {
      var b = targets[i].box;
      if (x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3]) return null;  // on a button already
      var halfWidth = Math.max(b[2] - b[0], side) / 2, halfHeight = Math.max(b[3] - b[1], side) / 2;
      if (Math.abs(x - (b[0] + b[2]) / 2) > halfWidth || Math.abs(y - (b[1] + b[3]) / 2) > halfHeight) continue;
      // The nearest point just inside the box.
      var nx = Math.min(Math.max(x, b[0] + 1), b[2] - 1), ny = Math.min(Math.max(y, b[1] + 1), b[3] - 1);
      var distance = Math.hypot(nx - x, ny - y);
      if (distance < bestDistance) { bestDistance = distance; best = { dx: nx - x, dy: ny - y }; }
    }
    return best;
  }
  state.touchAges = [];
  function passTouches(e) {
    if (!state.started || state.ended) return;
    var phase = e.type === "touchstart" ? 0 : e.type === "touchmove" ? 1 : 2;
    var r = canvas.getBoundingClientRect();
    if (!r.width || !r.height) return;
    var age = performance.now() - e.timeStamp;
    if (!(age >= 0 && age < 1000)) age = 0;
    var mine = false;
    for (var i = 0; i < e.changedTouches.length; i++) {
      var t = e.changedTouches[i];
      if (isPageControl(t.target)) continue;
      mine = true;
      var x = (t.clientX - r.left) * 640 / r.width;
      var y = Math.min((t.clientY - r.top) * 960 / r.height, LANES_BOTTOM_Y);
      if (phase === 0) {
        var shift = thumbShift(x, y, r.width);
        if (shift) fingerShifts[t.identifier] = shift; else delete fingerShifts[t.identifier];
      }
      var moved = fingerShifts[t.identifier];
      if (moved) { x += moved.dx; y += moved.dy; }
      if (phase === 2) delete fingerShifts[t.identifier];
      Module._tavlorin_touch(phase, t.identifier, x, y, age);
    }
    // No mouse events copied from the touch, no scrolling, no click on what lies beneath.
    if (mine && e.cancelable) e.preventDefault();
  }
  ["touchstart", "touchmove", "touchend", "touchcancel"].forEach(function (type) {
    window.addEventListener(type, passTouches, { passive: false, capture: true });
  });
  // How long each finger's press waited before the game's frame took it in (ms, from the event's
  // own timestamp), the last 200.
  Module.tavlorinTouchTaken = function (ageMs) {
    state.touchAges.push(ageMs);
    if (state.touchAges.length > 200) state.touchAges.shift();
  };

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
      var room = UTF8ToString(Module._tavlorin_room());
      if (room === "menu" || room === "list_lagu") refreshSaved();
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

  // --- the sound's way out ----------------------------------------------------------------------
  // Where the page is cross-origin isolated and has AudioWorklet, index.html starts the threaded
  // build (Module.tavlorinThreads): the context and the processors (web/sound_worklet.js) are made
  // here before main(), and SDL's Web Audio driver (patched, scripts/web/sdl2-audio-thread.patch)
  // then mixes on SDL's own audio thread into a ring the tavlorin-ring processor plays: the path
  // "thread". The mixing no longer waits for this thread's frames.
  //
  // Elsewhere SDL plays the mixer through a ScriptProcessorNode (deprecated), calling the mixer
  // from its onaudioprocess, a buffer (512 frames) at a time on this thread: the path "script".
  // ?sound=worklet there plays it through an AudioWorkletNode instead (the path "worklet"): the
  // ScriptProcessorNode is taken out of the graph and its handler, SDL's, is called here whenever
  // the worklet asks for a buffer, into buffers of the same size, which go to the worklet's queue
  // of two. The mixer still runs on this thread with as long as before to answer, and the worklet
  // counts every quantum it had to leave silent. It is not the default: measured in the browser
  // test (README), this thread answers the worklet's messages later than the node's events.
  // window.tavlorin.sound says which path plays, with the mixer's callback times and the
  // worklet's underruns; the console says it once.
  var KEPT_CALLBACKS = 20000;
  var soundOut = { path: "none", reason: "", rate: 0, block: 0, callbacks: 0, times: [], late: 0,
                worklet: null, said: false };
  function noteCallback(ctx, playbackTime) {
    soundOut.callbacks++;
    if (soundOut.times.length >= KEPT_CALLBACKS) soundOut.times.splice(0, KEPT_CALLBACKS / 2);
    soundOut.times.push(performance.now());
    // A ScriptProcessorNode's buffer is due at its playbackTime: mixed after that, the output has
    // already played something else in its place.
    if (playbackTime !== undefined && ctx.currentTime > playbackTime) soundOut.late++;
  }
  function sayPath(path, reason) {
    soundOut.path = path;
    soundOut.reason = reason;
    if (soundOut.said) return;
    soundOut.said = true;
    console.log("tavlorin: sound plays through " + (path === "thread" ? "an AudioWorklet, mixed on its own thread"
      : path === "worklet" ? "an AudioWorklet, mixed on the main thread" : "a ScriptProcessorNode") +
      (reason ? " (" + reason + ")" : ""));
  }
  function workletSource() {
    return "(" + Module.tavlorinSoundWorklet.toString() + ")();\n";
  }
  function loadWorklet(ctx) {
    var url = URL.createObjectURL(new Blob([workletSource()], { type: "text/javascript" }));
    return ctx.audioWorklet.addModule(url).then(function () { URL.revokeObjectURL(url); },
      function (e) { URL.revokeObjectURL(url); throw e; });
  }
  // The threaded build: SDL takes this context, and mixes into the ring when the processors are
  // loaded before main(); else it plays through its ScriptProcessorNode, as without threads.
  if (Module.tavlorinThreads) {
    Module.preRun.push(function () {
      var ctx;
      try {
        ctx = new AudioContext();
      } catch (e) {
        console.warn("tavlorin: no sound context:", e);
        return;
      }
      Module.SDL2 = Module.SDL2 || {};
      Module.SDL2.audioContext = ctx;
      addRunDependency("tavlorin-sound");
      loadWorklet(ctx).then(function () { Module.tavlorinSoundRing = true; }, function (e) {
        console.warn("tavlorin: the AudioWorklet could not start:", e);
        soundOut.reason = "the AudioWorklet could not start";
      }).then(function () { removeRunDependency("tavlorin-sound"); });
    });
  }
  // Called by SDL's driver (on this thread) once it plays through the ring.
  Module.tavlorinSoundRingOpened = function (node, block) {
    var ctx = Module.SDL2.audioContext;
    soundOut.rate = ctx.sampleRate;
    soundOut.block = block;
    soundOut.worklet = { quanta: 0, underruns: 0, missingFrames: 0, written: 0, read: 0, peak: 0,
                         gaps: new Array(17).fill(0) };
    node.port.onmessage = function (e) { if (e.data.stats) soundOut.worklet = e.data.stats; };
    sayPath("thread", "");
  };
  // Called once the game has opened its sound device (SDL made its context and node by then).
  function startSound() {
    var sdl = Module.SDL2;
    var ctx = sdl && sdl.audioContext;
    var node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (!ctx || !node || typeof node.onaudioprocess !== "function") return;
    var sdlHandler = node.onaudioprocess;
    soundOut.rate = ctx.sampleRate;
    soundOut.block = node.bufferSize;
    var ready = null;  // the worklet's module, once loaded
    var wanted = params.get("sound");
    // Why the threads' ring does not play (index.html says why it started the build without them).
    var noRing = soundOut.reason || Module.tavlorinNoThreads || "no threads on this page";
    var reason = wanted !== "worklet" || Module.tavlorinThreads ? noRing
      : typeof AudioWorkletNode !== "function" || !ctx.audioWorklet ? "no AudioWorklet in this browser here"
      : !Module.tavlorinSoundWorklet ? "no worklet in this build" : "";
    if (!reason) {
      loadWorklet(ctx).then(function () { ready = true; }).catch(function (e) {
        console.warn("tavlorin: the AudioWorklet could not start:", e);
        sayPath("script", "the AudioWorklet could not start");
      });
    } else {
      sayPath("script", reason);
    }
    node.onaudioprocess = function (e) {
      // The first buffer the running context asks for after the worklet is ready is the last
      // one this node plays: from the next on, the worklet asks.
      if (ready && soundOut.path !== "script") {
        ready = false;
        sdlHandler.call(node, e);
        noteCallback(ctx);
        toWorklet(ctx, node, sdlHandler, e.outputBuffer.numberOfChannels);
        return;
      }
      sdlHandler.call(node, e);
      noteCallback(ctx, e.playbackTime);
    };
  }
  function toWorklet(ctx, node, sdlHandler, channels) {
    var block = node.bufferSize;
    var out;
    try {
      out = new AudioWorkletNode(ctx, "tavlorin-output", {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [channels],
        processorOptions: { block: block, channels: channels },
      });
    } catch (e) {
      console.warn("tavlorin: the AudioWorklet could not start:", e);
      sayPath("script", "the AudioWorklet could not start");
      return;
    }
    soundOut.worklet = { quanta: 0, underruns: 0, missingFrames: 0, buffers: 0, peak: 0 };
    // What SDL's handler writes into: an output buffer of the node's own shape.
    function mixOne() {
      var sdl = Module.SDL2;
      if (!sdl || !sdl.audio || sdl.audio.scriptProcessorNode !== node) {
        // The game closed its device: the worklet stops asking.
        out.port.postMessage({ stop: true });
        return false;
      }
      var planes = [];
      for (var c = 0; c < channels; c++) planes.push(new Float32Array(block));
      var buffer = { numberOfChannels: channels, length: block, sampleRate: ctx.sampleRate,
                     getChannelData: function (c) { return planes[c]; } };
      sdlHandler.call(node, { outputBuffer: buffer });
      noteCallback(ctx);
      out.port.postMessage({ planes: planes }, planes.map(function (p) { return p.buffer; }));
      return true;
    }
    out.port.onmessage = function (e) {
      var d = e.data;
      if (d.stats) soundOut.worklet = d.stats;
      for (var i = 0; i < (d.need || 0); i++) if (!mixOne()) break;
    };
    node.disconnect();
    node.onaudioprocess = null;
    out.connect(ctx.destination);
    sayPath("worklet", "");
  }

  // --- what the game tells the page -------------------------------------------------------------
  Module.tavlorinStarted = function () {
    startSound();
    fit();  // SDL gave the canvas the game's own size when it made the window
    state.started = true;
    state.startedAt = performance.now();
    if (statusBox) statusBox.hidden = true;
  };

  // --- a song's sounds, fetched when the song is first chosen ---------------------------------------
  // What only a song plays is not in the page's data file (cmake/web.cmake): its music and every
  // other sound of its own (its stems) come from songs/NAME?v=BUILD while the song's loading screen
  // shows, with their progress in bytes over it, and are kept in the page's file system (and by
  // the service worker) from then on; the sounds that only the chart recording rooms play come when
  // one of those starts. Module.tavlorinSongFiles (songs_files.js, made by the build) names each
  // group's files. The game is held still on its loading screen until they are all here (the
  // loading screen's own length differs with the style of play, down to a second).
  var songBox = document.getElementById("song-loading");
  var songText = document.getElementById("song-loading-text");
  var songFill = document.getElementById("song-loading-fill");
  var SONG_FILES = Module.tavlorinSongFiles || {};
  state.songFetches = [];
  state.songJobs = {};
  function soundPath(file) { return "/data/sounds/" + file; }
  function showSongProgress() {
    if (!songBox) return;
    var done = 0, total = 0, open = false;
    Object.keys(state.songJobs).forEach(function (group) {
      var job = state.songJobs[group];
      if (job.done) return;
      open = true;
      done += job.bytes;
      total += job.total;
    });
    songBox.hidden = !open;
    if (!open) return;
    songText.textContent = "Loading the song: " + megabytes(done) + (total ? " of " + megabytes(total) : "");
    if (songFill) songFill.style.width = total ? Math.round(100 * Math.min(done, total) / total) + "%" : "0";
  }
  // One file asked for; its bytes are read (and counted) by readBody.
  function fetchBytes(file) {
    return fetch(Module.locateFile("songs/" + file, "")).then(function (response) {
      if (!response.ok) throw new Error(file + ": HTTP " + response.status);
      return response;
    });
  }
  function readBody(response, job) {
    if (!response.body || !response.body.getReader)
      return response.arrayBuffer().then(function (b) { job.bytes += b.byteLength; return new Uint8Array(b); });
    var reader = response.body.getReader(), parts = [];
    function next() {
      return reader.read().then(function (r) {
        if (r.done) {
          var size = parts.reduce(function (n, p) { return n + p.length; }, 0), bytes = new Uint8Array(size), at = 0;
          parts.forEach(function (p) { bytes.set(p, at); at += p.length; });
          return bytes;
        }
        parts.push(r.value);
        job.bytes += r.value.length;
        showSongProgress();
        return next();
      });
    }
    return next();
  }
  function fetchSongFiles(group, frame) {
    var files = (SONG_FILES[group] || []).filter(function (f) { return !FS.analyzePath(soundPath(f)).exists; });
    if (!files.length) return;
    var running = state.songJobs[group];
    if (running && !running.done) { running.frame = frame; return; }
    var job = { sound: group, files: files, frame: frame, done: false, bytes: 0, total: 0, error: null,
                started: performance.now() };
    state.songJobs[group] = job;
    showSongProgress();
    // Every file's answer first, so that the total is known before the bytes come.
    Promise.all(files.map(function (file) { return fetchBytes(file); })).then(function (responses) {
      job.total = responses.reduce(function (n, r) { return n + (Number(r.headers.get("Content-Length")) || 0); }, 0);
      showSongProgress();
      return Promise.all(responses.map(function (r, i) {
        return readBody(r, job).then(function (bytes) {
          // Whole, then renamed into place: the game never reads half a file.
          var path = soundPath(files[i]);
          FS.writeFile(path + ".part", bytes);
          FS.rename(path + ".part", path);
        });
      }));
    }).catch(function (e) {
      job.error = String(e && e.message || e);
      notice("The song's sounds could not be fetched (" + job.error + "): it plays without them.");
    }).then(function () {
      job.done = true;
      job.ms = Math.round(performance.now() - job.started);
      state.songFetches.push({ sound: job.sound, files: job.files.slice(), bytes: job.bytes, ms: job.ms, error: job.error });
      showSongProgress();
    });
  }
  function songJobOpen() {
    return Object.keys(state.songJobs).some(function (group) { return !state.songJobs[group].done; });
  }
  Module.tavlorinHolding = function () {
    state.holding = songJobOpen();
    return state.holding;
  };

  // --- the letters beyond the game's fonts, fetched when a text first needs them -----------------
  // The atlas the asset generator rasterised (Latin-1, Latin Extended-A, Greek, Cyrillic and
  // typeset punctuation at the game fonts' sizes) is not in the page's data file (cmake/web.cmake):
  // the game asks for it the first time it draws such a character, shows boxes meanwhile, and
  // reads it once its two files are in /data/fonts. The service worker keeps it from then on.
  var GLYPH_FILES = ["fallback.txt", "fallback.png"];
  state.fallbackGlyphs = "none";  // then "fetching", and "here" or "failed"
  Module.tavlorinFallbackGlyphs = function () {
    if (state.fallbackGlyphs === "none") {
      var paths = GLYPH_FILES.map(function (f) { return "/data/fonts/" + f; });
      if (paths.every(function (p) { return FS.analyzePath(p).exists; })) {
        state.fallbackGlyphs = "here";
      } else {
        state.fallbackGlyphs = "fetching";
        Promise.all(GLYPH_FILES.map(function (f) {
          return fetch(Module.locateFile("fonts/" + f, "")).then(function (response) {
            if (!response.ok) throw new Error(f + ": HTTP " + response.status);
            return response.arrayBuffer();
          });
        })).then(function (bodies) {
          // Whole, then renamed into place: the game never reads half a file.
          bodies.forEach(function (b, i) {
            FS.writeFile(paths[i] + ".part", new Uint8Array(b));
            FS.rename(paths[i] + ".part", paths[i]);
          });
          state.fallbackGlyphs = "here";
        }).catch(function (e) {
          console.warn("tavlorin: the letters beyond the game's fonts could not be fetched: " + (e && e.message || e));
          state.fallbackGlyphs = "failed";
        });
      }
    }
    return state.fallbackGlyphs === "fetching" ? 0 : state.fallbackGlyphs === "here" ? 1 : 2;
  };

  // --- the player's own songs: ADD SONGS on the song list ----------------------------------------
  // A song folder (or several files, or a .zip of one or more folders) is copied into the storage's
  // songs folder, where the game's library finds song folders as it does on a desktop, and kept in
  // the browser's database one record per file (with its folders' records), so that it is there
  // after a reload. The game then searches its song folders again and shows the list anew. A song
  // added is removed from the panel that YOUR SONGS opens.
  var SONGS_DIR = STORAGE_DIR + "/songs";
  var MAX_ADD_BYTES = 256 * 1048576;  // what one ADD SONGS takes at most: the page keeps it all in memory
  var songsBar = document.getElementById("songs-bar");
  var songsInput = document.getElementById("add-songs-input");
  var songsFilesInput = document.getElementById("add-songs-files");
  var songsListButton = document.getElementById("your-songs");
  var songsPanel = document.getElementById("songs-panel");
  var songsAdded = document.getElementById("songs-added");
  var songsClose = document.getElementById("songs-close");
  state.songsBusy = false;
  state.songsAdds = [];
  // A folder where the browser lets the player choose one; several files (or a .zip) where not.
  var foldersAllowed = !!songsInput && "webkitdirectory" in songsInput &&
    !/iPhone|iPad|iPod/.test(navigator.userAgent || "");
  if (songsInput && !foldersAllowed) {
    songsInput.removeAttribute("webkitdirectory");
    songsInput.setAttribute("multiple", "");
  }

  function foundSongs() {
    if (!state.started) return [];
    try { return JSON.parse(UTF8ToString(Module._tavlorin_found_songs())); } catch (e) { return []; }
  }
  // The folders added on the page (the songs folder's own), each with the titles the game found in it.
  function addedFolders() {
    var folders = [];
    try {
      folders = FS.readdir(SONGS_DIR).filter(function (n) { return n !== "." && n !== ".."; })
        .filter(function (n) { return FS.isDir(FS.stat(SONGS_DIR + "/" + n).mode); });
    } catch (e) { return []; }
    var songs = foundSongs();
    return folders.sort().map(function (name) {
      var dir = SONGS_DIR + "/" + name;
      return { name: name, titles: songs.filter(function (s) { return s.dir === dir || s.dir.indexOf(dir + "/") === 0; })
                                     .map(function (s) { return s.title; }) };
    });
  }

  // One path of a chosen file or a zip's entry, as folders and a name fit to keep; null for what
  // is not a song's (a system's litter) or could leave the folder ("..", an absolute path).
  function cleanPath(path) {
    var parts = String(path).replace(/\\/g, "/").split("/").filter(function (p) { return p !== "" && p !== "."; });
    if (!parts.length) return null;
    for (var i = 0; i < parts.length; i++) {
      if (parts[i] === ".." || parts[i] === "__MACOSX" || parts[i].charAt(0) === "." || /[\u0000-\u001f]/.test(parts[i])) return null;
      parts[i] = parts[i].substring(0, 120);
    }
    return parts;
  }
  function uniqueFolder(wanted) {
    var base = (wanted || "").replace(/[\/\\\u0000-\u001f]/g, " ").trim().substring(0, 80) || "song";
    if (base === "." || base === "..") base = "song";
    var name = base;
    for (var n = 2; FS.analyzePath(SONGS_DIR + "/" + name).exists; n++) name = base + " " + n;
    return name;
  }

  // --- a .zip's files: its central directory, each entry stored or deflated ------------------------
  function readZip(bytes) {
    var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    var end = -1;
    for (var at = bytes.length - 22; at >= Math.max(0, bytes.length - 65557); at--) {
      if (view.getUint32(at, true) === 0x06054b50) { end = at; break; }
    }
    if (end < 0) throw new Error("it is not a .zip file (or it is damaged)");
    var count = view.getUint16(end + 10, true), dir = view.getUint32(end + 16, true);
    var entries = [], decoder = new TextDecoder("utf-8");
    for (var i = 0, p = dir; i < count; i++) {
      if (p + 46 > bytes.length || view.getUint32(p, true) !== 0x02014b50) throw new Error("its list of files is damaged");
      var method = view.getUint16(p + 10, true), size = view.getUint32(p + 20, true);
      var nameLength = view.getUint16(p + 28, true), extra = view.getUint16(p + 30, true), comment = view.getUint16(p + 32, true);
      var local = view.getUint32(p + 42, true);
      var name = decoder.decode(bytes.subarray(p + 46, p + 46 + nameLength));
      p += 46 + nameLength + extra + comment;
      if (/\/$/.test(name)) continue;
      if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) throw new Error(name + " is damaged");
      var start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      if (start + size > bytes.length) throw new Error(name + " is cut short");
      if (method !== 0 && method !== 8) throw new Error(name + " is packed in a way the page cannot read (use a plain .zip)");
      entries.push({ path: name, method: method, data: bytes.subarray(start, start + size) });
    }
    return entries;
  }
  function unpack(entry) {
    if (entry.method === 0) return Promise.resolve(entry.data);
    if (typeof DecompressionStream === "undefined") return Promise.reject(new Error("this browser cannot unpack a .zip: choose the files instead"));
    var stream = new Blob([entry.data]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
  }

  // The chosen files as [{parts, bytes}] under one new folder's name.
  function gatherFiles(fileList) {
    var files = Array.prototype.slice.call(fileList || []);
    var total = files.reduce(function (n, f) { return n + f.size; }, 0);
    if (!files.length) return Promise.resolve(null);
    if (total > MAX_ADD_BYTES)
      return Promise.reject(new Error("that is " + megabytes(total) + "; the page takes up to " + megabytes(MAX_ADD_BYTES) + " at a time"));
    var read = function (f) { return f.arrayBuffer().then(function (b) { return new Uint8Array(b); }); };
    var folderName = null;
    if (files.length === 1 && /\.zip$/i.test(files[0].name)) {
      folderName = files[0].name.replace(/\.zip$/i, "");
      return read(files[0]).then(function (bytes) {
        var entries = readZip(bytes);
        var unpacked = 0;
        return entries.reduce(function (chain, entry) {
          return chain.then(function (out) {
            var parts = cleanPath(entry.path);
            if (!parts) return out;
            return unpack(entry).then(function (data) {
              unpacked += data.length;
              if (unpacked > MAX_ADD_BYTES) throw new Error("it unpacks to more than " + megabytes(MAX_ADD_BYTES));
              out.push({ parts: parts, bytes: data });
              return out;
            });
          });
        }, Promise.resolve([])).then(function (out) { return { folder: folderName, files: out }; });
      });
    }
    var relative = files.some(function (f) { return f.webkitRelativePath; });
    return Promise.all(files.map(function (f) {
      return read(f).then(function (bytes) { return { parts: cleanPath(relative ? f.webkitRelativePath : f.name), bytes: bytes }; });
    })).then(function (out) {
      out = out.filter(function (f) { return f.parts; });
      if (relative && out.length && out.every(function (f) { return f.parts.length > 1 && f.parts[0] === out[0].parts[0]; })) {
        // A folder chosen: its own name, its files inside it.
        folderName = out[0].parts[0];
        out.forEach(function (f) { f.parts = f.parts.slice(1); });
      } else {
        // Loose files: the folder is named after the song.ini's name where there is one.
        var ini = out.filter(function (f) { return /^song\.ini$/i.test(f.parts[f.parts.length - 1]); })[0];
        var m = ini && /^\s*name\s*=\s*(.+?)\s*$/im.exec(new TextDecoder("utf-8").decode(ini.bytes));
        folderName = m ? m[1] : out.length ? out[0].parts[out[0].parts.length - 1].replace(/\.[^.]*$/, "") : "song";
      }
      return { folder: folderName, files: out };
    });
  }

  // Puts (or deletes) entries of the storage folder in the browser's database in one transaction.
  function persistEntries(puts, deletes, done) {
    if (state.database === "none") return done(new Error("no database"));
    try {
      IDBFS.getDB(STORAGE_DIR, function (err, db) {
        if (err) return done(err);
        try {
          var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
          var store = tx.objectStore(IDBFS.DB_STORE_NAME);
          puts.forEach(function (path) {
            var st = FS.stat(path);
            if (FS.isDir(st.mode)) store.put({ timestamp: st.mtime, mode: st.mode }, path);
            else store.put({ timestamp: st.mtime, mode: st.mode, contents: FS.readFile(path) }, path);
          });
          deletes.forEach(function (path) { store.delete(path); });
          tx.oncomplete = function () { done(null); };
          tx.onabort = tx.onerror = function () { done(tx.error || new Error("aborted")); };
        } catch (e) { done(e); }
      });
    } catch (e) { done(e); }
  }
  function songsChanged() {
    Module._tavlorin_songs_changed();
    renderAddedSongs();
  }

  function addSongs(fileList) {
    if (state.songsBusy || !state.started) return Promise.resolve();
    state.songsBusy = true;
    songsStatus("Adding…");
    var result = { folder: null, files: 0, error: null, kept: false };
    return gatherFiles(fileList).then(function (chosen) {
      if (!chosen || !chosen.files.length) throw new Error("no files were chosen");
      var folder = uniqueFolder(chosen.folder);
      var root = SONGS_DIR + "/" + folder, made = [SONGS_DIR, root];
      FS.mkdirTree(root);
      chosen.files.forEach(function (f) {
        var dir = root;
        for (var i = 0; i < f.parts.length - 1; i++) {
          dir += "/" + f.parts[i];
          if (made.indexOf(dir) < 0) { FS.mkdirTree(dir); made.push(dir); }
        }
        var path = root + "/" + f.parts.join("/");
        FS.writeFile(path, f.bytes);
        made.push(path);
      });
      result.folder = folder;
      result.files = chosen.files.length;
      return new Promise(function (resolve) {
        persistEntries(made, [], function (err) {
          result.kept = !err;
          if (err) {
            console.warn("tavlorin: the added song could not be kept:", err);
            notice("The song is added for now, but this browser's storage would not keep it: it will be gone after a reload.");
          }
          resolve();
        });
      });
    }).then(function () {
      songsChanged();
      var titles = addedFolders().filter(function (f) { return f.name === result.folder; })[0];
      titles = titles ? titles.titles : [];
      songsStatus(titles.length ? "Added: " + titles.join(", ")
                                : "Added, but the game found no song in it (see the list for why).");
    }).catch(function (e) {
      result.error = String(e && e.message || e);
      songsStatus("Not added: " + result.error + ".");
    }).then(function () {
      state.songsAdds.push(result);
      state.songsBusy = false;
    });
  }

  function removeFolder(name) {
    var root = SONGS_DIR + "/" + name, paths = [];
    (function walk(path) {
      var st = FS.stat(path);
      if (FS.isDir(st.mode)) {
        FS.readdir(path).forEach(function (n) { if (n !== "." && n !== "..") walk(path + "/" + n); });
        paths.push(path);
        FS.rmdir(path);
      } else {
        paths.push(path);
        FS.unlink(path);
      }
    })(root);
    return new Promise(function (resolve) {
      persistEntries([], paths, function (err) {
        if (err) notice("The song is removed for now, but this browser's storage would not forget it: it may come back after a reload.");
        songsChanged();
        resolve();
      });
    });
  }

  // Said in the panel, and at the top of the screen where the panel is closed.
  function songsStatus(text) {
    var box = document.getElementById("songs-status");
    if (box) box.textContent = text;
    state.songsStatus = text;
    if ((!songsPanel || songsPanel.hidden) && !/…$/.test(text)) notice(text);
  }
  function renderAddedSongs() {
    var folders = addedFolders();
    if (songsListButton) {
      songsListButton.hidden = !folders.length;
      songsListButton.textContent = "YOUR SONGS (" + folders.length + ")";
    }
    if (!songsAdded) return;
    songsAdded.textContent = "";
    folders.forEach(function (f) {
      var row = document.createElement("li");
      var label = document.createElement("span");
      label.textContent = f.titles.length ? f.titles.join(", ") : f.name + " (no song found)";
      var remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "REMOVE";
      remove.setAttribute("aria-label", "Remove " + (f.titles[0] || f.name));
      remove.addEventListener("click", function () { removeFolder(f.name); });
      row.appendChild(label);
      row.appendChild(remove);
      songsAdded.appendChild(row);
    });
    if (!folders.length && songsPanel) songsPanel.hidden = true;
    fit();  // the bar's place follows whether there are songs
  }
  [songsInput, songsFilesInput].forEach(function (input) {
    if (!input) return;
    input.addEventListener("change", function () {
      var files = input.files;
      addSongs(files).then(function () { input.value = ""; });
    });
  });
  if (songsListButton) songsListButton.addEventListener("click", function () {
    renderAddedSongs();
    if (songsPanel) songsPanel.hidden = !songsPanel.hidden;
  });
  if (songsClose) songsClose.addEventListener("click", function () { songsPanel.hidden = true; });

  // The bar shows on the song list only: where the list's hint on song folders would stand (the
  // middle of the screen under the five songs) while there are no songs of the player's, else in
  // the band above the game where there is one, else at the game's top right corner.
  var BAR_PX = 48;
  function placeSongsBar(vw, vh, cw, ch) {
    if (!songsBar) return;
    var top = (vh - ch) / 2, left = (vw - cw) / 2;
    var scale = ch / 960;
    var rows = addedFolders().length > 0;
    var y;
    if (!rows) y = top + 700 * scale;  // under the list's own hint line (display y 668)
    else if (top >= BAR_PX + 8) y = (top - BAR_PX) / 2;
    else y = top + 8;
    songsBar.style.top = y + "px";
    songsBar.style.left = left + "px";
    songsBar.style.width = cw + "px";
    songsBar.classList.toggle("at-corner", rows && top < BAR_PX + 8);
  }
  function showSongsBar(room) {
    if (!songsBar) return;
    var on = room === "list_lagu";
    songsBar.hidden = !on;
    if (!on && songsPanel) songsPanel.hidden = true;
    if (on) renderAddedSongs();
  }

  // --- offline starts: the service worker keeps the page's files --------------------------------
  // Registered once the menu shows, so that the game's own first fetches are not slowed; it then
  // keeps the files this start loaded (from the browser's cache, not the network again).
  state.serviceWorker = "none";
  function registerServiceWorker() {
    if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol)) return;
    state.serviceWorker = "registering";
    navigator.serviceWorker.register("sw.js").then(function () {
      return navigator.serviceWorker.ready;
    }).then(function () {
      state.serviceWorker = "ready";
    }).catch(function (e) {
      state.serviceWorker = "failed";
      console.warn("tavlorin: no offline starts here:", e);
    });
  }

  // --- persistent storage, asked for once the player has a best to lose ---------------------------
  state.persisted = null;
  function askPersistentStorage() {
    if (state.persistAsked) return;
    state.persistAsked = true;
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(function (granted) { state.persisted = granted; })
      .catch(function () { state.persisted = false; });
  }
  // Each room the player sees, with the page's time (ms since the navigation started).
  state.rooms = [];
  Module.tavlorinRoomEntered = function (room) {
    state.rooms.push({ room: room, at: performance.now() });
    if (room === "menu" && state.serviceWorker === "none") registerServiceWorker();
    var sound = UTF8ToString(Module._tavlorin_song_sound());
    if (sound) fetchSongFiles(sound, Module._tavlorin_frame());
    if (/^record_/.test(room)) fetchSongFiles("recording", Module._tavlorin_frame());
    showSongsBar(room);
    // After the frame that entered it: the list shows the bests as they are stored now.
    if (room === "list_lagu") Promise.resolve().then(refreshSaved);
  };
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
    // "idb", "failed" (the database refused: the mirror in localStorage keeps what it can) or "none".
    get database() { return state.database; },
    get notices() { return state.notices.slice(); },
    get restoredFromMirror() { return state.restoredFromMirror.slice(); },
    get savedReloads() { return state.savedReloads; },
    get songPlaying() { return !!state.songPlaying; },
    get touchAges() { return state.touchAges.slice(); },
    get build() { return BUILD; },
    get songFetches() { return state.songFetches.slice(); },
    get serviceWorker() { return state.serviceWorker; },
    get persistAsked() { return !!state.persistAsked; },
    get loadingText() { return state.loadingText || ""; },
    // The sound's path ("worklet", "script", or "none" before the device opened), why it is not
    // the worklet, the rate and buffer, the mixer's callbacks (their count, the times of the
    // last ones, ms since the navigation started; on the ScriptProcessorNode how many were mixed
    // after their buffer was due) and the worklet's counts (quanta played, underruns among them).
    get sound() {
      return { path: soundOut.path, reason: soundOut.reason, rate: soundOut.rate, block: soundOut.block,
               callbacks: soundOut.callbacks, times: soundOut.times.slice(), late: soundOut.late,
               worklet: soundOut.worklet ? JSON.parse(JSON.stringify(soundOut.worklet)) : null };
    },
    // The atlas of the letters beyond the game's fonts: "none" (not needed yet), "fetching",
    // "here" or "failed".
    get fallbackGlyphs() { return state.fallbackGlyphs; },
    // The texts the game's last frame drew, each with a letter per character for how it came out:
    // "a" the font's own, "f" from the atlas above, "b" a box, "?" the font's '?'.
    drawnTexts: function () { return state.started ? JSON.parse(UTF8ToString(Module._tavlorin_drawn_texts())) : []; },
    // What a tap presses on the screen now, as the game's kinds and display boxes.
    tapTargets: function () { return state.started ? tapTargets() : []; },
    // The titles of the songs added on the page (ADD SONGS), as the game lists them.
    songs: function () {
      return addedFolders().reduce(function (all, f) { return all.concat(f.titles); }, []);
    },
    get songsBusy() { return state.songsBusy; },
    get songsStatus() { return state.songsStatus || ""; },
    get songsAdds() { return state.songsAdds.slice(); },
    storageIdle: storageIdle,
    // Resolves once every store so far is in the database.
    whenStored: function () {
      return storageIdle() ? Promise.resolve() : new Promise(function (r) { state.idleWaiters.push(r); });
    },
    room: function () { return state.started ? UTF8ToString(Module._tavlorin_room()) : ""; },
    frame: function () { return state.started ? Module._tavlorin_frame() : 0; },
    // The results screen's line under BEST NOT SAVED; "" when the last new best was stored.
    bestNotice: function () { return state.started ? UTF8ToString(Module._tavlorin_best_notice()) : ""; },
    dump: function () { return state.started ? JSON.parse(UTF8ToString(Module._tavlorin_dump())) : null; },
    global: function (name) { var d = this.dump(); return d && d.globals ? d.globals[name] : undefined; },
    storedFile: function (name) {
      try { return FS.readFile(STORAGE_DIR + "/" + name, { encoding: "utf8" }); } catch (e) { return null; }
    }
  };
})();
