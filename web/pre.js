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
  function mirror(name, bytes) {
    try {
      if (bytes && bytes.length <= MIRROR_MAX_BYTES) {
        window.localStorage.setItem(MIRROR_PREFIX + name, bytesToLatin1(bytes));
        window.localStorage.setItem(MIRROR_TIME_PREFIX + name, String(Date.now()));
        return "ok";
      }
      window.localStorage.removeItem(MIRROR_PREFIX + name);
      window.localStorage.removeItem(MIRROR_TIME_PREFIX + name);
      return bytes ? "too-big" : "ok";
    } catch (e) {
      return e && (e.name === "QuotaExceededError" || e.code === 22) ? "full" : "failed";
    }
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
      if (text === null || name.indexOf("/") >= 0) return;
      var path = pathOf(name), held = modifiedMs(path);
      if (held !== null && !(at > held)) return;
      try {
        if (held !== null && bytesToLatin1(FS.readFile(path)) === text) return;
        FS.writeFile(path, latin1ToBytes(text));
        state.restoredFromMirror.push(name);
      } catch (e) { console.warn("tavlorin: " + name + " could not be restored from local storage:", e); }
    });
  }
  state.restoredFromMirror = [];
  function storageIdle() { return state.pendingStores === 0; }
  function storeDone(err, name) {
    state.pendingStores--;
    state.syncs++;
    if (err) {
      state.syncErrors++;
      state.database = "failed";
      state.databaseError = String(err && err.message || err);
      console.warn("tavlorin: " + name + " not saved:", err);
      notice("Not saved: the browser's database refused " + name + " (" + state.databaseError + ").");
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
        if (err) return storeDone(err, name);
        try {
          var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
          var store = tx.objectStore(IDBFS.DB_STORE_NAME);
          if (entry) store.put(entry, path); else store.delete(path);
          tx.oncomplete = function () {
            if (state.database === "failed") { state.database = "idb"; state.databaseError = null; }
            storeDone(null, name);
          };
          tx.onabort = tx.onerror = function () { storeDone(tx.error || "aborted", name); };
        } catch (e) { storeDone(e, name); }
      });
    } catch (e) { storeDone(e, name); }
    if (failedBefore) {
      state.syncErrors++;
      return { failure: "other", why: "the browser's database cannot be written" };
    }
    return {};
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

  // --- what the game tells the page -------------------------------------------------------------
  Module.tavlorinStarted = function () {
    fit();  // SDL gave the canvas the game's own size when it made the window
    state.started = true;
    state.startedAt = performance.now();
    if (statusBox) statusBox.hidden = true;
  };

  // --- a song's music, fetched when the song is first chosen ---------------------------------------
  // The songs' music is not in the page's data file (cmake/web.cmake): it comes from
  // songs/NAME.ogg?v=BUILD while the song's loading screen shows, with its progress in bytes
  // over it, and is kept in the page's file system (and by the service worker) from then on. The
  // game is held still on its loading screen until the music is here (the loading screen's own
  // length differs with the style of play, down to a second).
  var songBox = document.getElementById("song-loading");
  var songText = document.getElementById("song-loading-text");
  var songFill = document.getElementById("song-loading-fill");
  state.songFetches = [];
  function songPath(sound) { return "/data/sounds/" + sound + ".ogg"; }
  function showSongProgress(done, total) {
    if (!songBox) return;
    songBox.hidden = false;
    songText.textContent = "Loading the song: " + megabytes(done) + (total ? " of " + megabytes(total) : "");
    if (songFill) songFill.style.width = total ? Math.round(100 * done / total) + "%" : "0";
  }
  // A song of the five is two files: its own sound and its charted part (NAME_charted), fetched
  // one after the other in one job, the progress counted over both.
  function fetchSongMusic(sound, frame) {
    var files = [sound, sound + "_charted"].filter(function (f) { return !FS.analyzePath(songPath(f)).exists; });
    if (!files.length) return;
    if (state.songFetch && state.songFetch.sound === sound) { state.songFetch.frame = frame; return; }
    var job = { sound: sound, frame: frame, done: false, bytes: 0, total: 0, error: null, started: performance.now() };
    state.songFetch = job;
    showSongProgress(0, 0);
    function fetchOne(file) {
      var before = job.bytes, known = 0;
      return fetch(Module.locateFile("songs/" + file + ".ogg", "")).then(function (response) {
        if (!response.ok) throw new Error("HTTP " + response.status);
        known = Number(response.headers.get("Content-Length")) || 0;
        job.total += known;
        if (!response.body || !response.body.getReader) return response.arrayBuffer().then(function (b) { return [new Uint8Array(b)]; });
        var reader = response.body.getReader(), parts = [];
        function next() {
          return reader.read().then(function (r) {
            if (r.done) return parts;
            parts.push(r.value);
            job.bytes += r.value.length;
            showSongProgress(job.bytes, job.total);
            return next();
          });
        }
        return next();
      }).then(function (parts) {
        var size = parts.reduce(function (n, p) { return n + p.length; }, 0), bytes = new Uint8Array(size), at = 0;
        parts.forEach(function (p) { bytes.set(p, at); at += p.length; });
        // Whole, then renamed into place: the game never reads half a file.
        FS.writeFile(songPath(file) + ".part", bytes);
        FS.rename(songPath(file) + ".part", songPath(file));
        job.bytes = before + size;
      });
    }
    files.reduce(function (chain, file) { return chain.then(function () { return fetchOne(file); }); }, Promise.resolve())
    .catch(function (e) {
      job.error = String(e && e.message || e);
      notice("The song's music could not be fetched (" + job.error + "): it plays without it.");
    }).then(function () {
      job.done = true;
      job.ms = Math.round(performance.now() - job.started);
      state.songFetches.push({ sound: job.sound, bytes: job.bytes, ms: job.ms, error: job.error });
      if (state.songFetch === job) state.songFetch = null;
      if (songBox) songBox.hidden = true;
    });
  }
  Module.tavlorinHolding = function () {
    var job = state.songFetch;
    if (!job || job.done) { state.holding = false; return false; }
    state.holding = true;
    return true;
  };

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
    if (sound) fetchSongMusic(sound, Module._tavlorin_frame());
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
