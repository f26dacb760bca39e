// The web build in a phone-sized headless Chromium: it boots to the menu, START opens the song
// list, MUSIC 1 plays to its results with autoplay, the new best score survives a reload (soon or
// late into the results), no ad shows by default and the stand-in's interstitial (?ads=local)
// swallows the tap that closes it, and the page's own services (several fingers, one event per
// touch, the back button, the page hidden) reach the game. Run by scripts/web/test.sh, which builds the page first:
//   TAVLORIN_WEB_PAGE=build/web/page TAVLORIN_WEB_SHOTS=build/web/shots node --test tests/web/
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import {
  canvasColours,
  decodePng,
  launchPhone,
  servePage,
  tapDisplay,
  tapInstance,
  waitForFrames,
  waitForGame,
  waitForRoom,
  watchConsole,
  displayToPage,
} from "../../web/test/driver.mjs";

const pageDir = resolve(process.env.TAVLORIN_WEB_PAGE ?? "build/web/page");
const shots = resolve(process.env.TAVLORIN_WEB_SHOTS ?? join(pageDir, "..", "shots"));
const maxPageBytes = 20 * 1024 * 1024;

// MUSIC 1 as the game names it: its row's button, its room, its results room, its globals and file.
const song = {
  button: "tombol_indonesia_pusaka",
  room: "room_indonesia_pusaka",
  results: "berakhir_indonesia_pusaka",
  score: "scorepusaka",
  best: "tinggipusaka",
  file: "pusaka.ini",
  key: "score7",
};

let server;
let phone;
let page;
let consoleLines;
const report = {};

async function shot(name) {
  const path = join(shots, name);
  await page.screenshot({ path });
  return path;
}

async function openSongList() {
  await waitForRoom(page, "menu", { timeout: 60000 });
  await tapInstance(page, "obj_mulai");
  await waitForRoom(page, "list_lagu", { timeout: 20000 });
}

// The colour [r, g, b] of the game's display pixel (x, y), as the canvas shows it.
async function displayPixel(p, x, y) {
  const png = decodePng(await p.locator("#canvas").screenshot());
  const i = (Math.floor((y * png.height) / 960) * png.width + Math.floor((x * png.width) / 640)) * png.channels;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
}
const near = (a, b, by = 12) => a.every((v, k) => Math.abs(v - b[k]) <= by);
// The drawn stand-in ads' colours: the banner's ground and the interstitial's.
const bannerGround = [250, 250, 240];
const interstitialGround = [24, 26, 34];
// The share of a 9 x 13 grid of display points in the interstitial's ground colour: nearly all of
// them while it covers the display.
async function coveredByInterstitial(p) {
  const png = decodePng(await p.locator("#canvas").screenshot());
  let covered = 0, all = 0;
  for (let gx = 1; gx <= 9; ++gx)
    for (let gy = 1; gy <= 13; ++gy) {
      const x = Math.floor((gx * png.width) / 10), y = Math.floor((gy * png.height) / 14);
      const i = (y * png.width + x) * png.channels;
      covered += near([png.data[i], png.data[i + 1], png.data[i + 2]], interstitialGround) ? 1 : 0;
      all++;
    }
  return covered / all;
}

// Into MUSIC 1 until its lanes open, then the back key: the pause menu (and whatever ad the page's
// ads service shows over it).
async function pauseTheSong(p) {
  await waitForRoom(p, "menu", { timeout: 60000 });
  await tapInstance(p, "obj_mulai");
  await waitForRoom(p, "list_lagu", { timeout: 20000 });
  await tapInstance(p, song.button);
  await waitForRoom(p, song.room, { timeout: 20000 });
  await waitForGame(p, "window.tavlorin.dump().instances.some((i) => i.kind === 'control_tombol')", {
    timeout: 60000,
    what: "the lanes to open",
  });
  await p.keyboard.press("Backspace");
  await waitForGame(p, "window.tavlorin.dump().instances.some((i) => i.kind === 'tombol_pause')", {
    timeout: 20000,
    what: "the pause menu",
  });
  await waitForFrames(p, 10);  // the menu's buttons and whatever ad shows over them
}

// The Web Audio clock of SDL's sound output: null when the game could not open it.
async function audioState() {
  return page.evaluate(() => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    return ctx ? { state: ctx.state, time: ctx.currentTime } : null;
  });
}

describe("the web page", { timeout: 15 * 60 * 1000 }, () => {
  before(async () => {
    assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: run scripts/web/build.sh first`);
    mkdirSync(shots, { recursive: true });
    server = await servePage(pageDir);
    phone = await launchPhone();
    page = await phone.context.newPage();
    consoleLines = watchConsole(page);
  });

  after(async () => {
    if (phone) await phone.close();
    if (server) await server.stop();
    writeFileSync(join(shots, "report.json"), JSON.stringify(report, null, 2) + "\n");
    if (Object.keys(report).length) console.log("web page:", JSON.stringify(report));
  });

  it("boots to the menu, drawn with WebGL 2, and weighs less than 20 MB", async () => {
    await page.goto(server.url);
    await waitForRoom(page, "menu", { timeout: 60000 });
    const t = await page.evaluate(() => ({
      menu: window.tavlorin.rooms.find((r) => r.room === "menu").at,
      webgl2: !!document.createElement("canvas").getContext("webgl2"),
      bytes: performance
        .getEntriesByType("navigation")
        .concat(performance.getEntriesByType("resource"))
        .reduce((sum, e) => sum + (e.encodedBodySize || 0), 0),
      files: performance.getEntriesByType("resource").map((e) => [e.name.split("/").pop(), e.encodedBodySize]),
    }));
    report.load_to_menu_ms = Math.round(t.menu);
    report.download_bytes = t.bytes;
    report.files = t.files;
    assert.ok(t.webgl2, "the browser has no WebGL 2");
    assert.ok(t.bytes > 1024 * 1024, `the page downloaded only ${t.bytes} bytes: the data is missing`);
    assert.ok(t.bytes < maxPageBytes, `the page downloads ${t.bytes} bytes, over 20 MB`);
    await waitForFrames(page, 30);  // the menu's entrance animation
    assert.ok((await canvasColours(page)) > 16, "the menu's canvas is (nearly) blank");
    await shot("menu.png");
  });

  it("plays MUSIC 1 to its results with autoplay, says offline in the browser's message box, and stores the new best score", async () => {
    await page.goto(`${server.url}?autoplay=1&speed=8`);
    await openSongList();
    // After the first touch the sound runs (a phone's browser starts it only then).
    const a = await audioState();
    assert.ok(a, "the game opened no Web Audio output");
    const b = await waitForGame(page, `(() => { const c = Module.SDL2.audioContext;
        return c.state === "running" && c.currentTime > ${a.time} && { state: c.state, time: c.currentTime }; })()`,
      { timeout: 10000, what: "the sound's clock to run" });
    assert.equal(b.state, "running");
    assert.ok(b.time > a.time, "the sound's clock stands still");
    await tapInstance(page, song.button);
    await waitForRoom(page, song.room, { timeout: 20000 });
    // Well into the song: notes on the highway, some already hit.
    await waitForGame(page, `window.tavlorin.global(${JSON.stringify(song.score)}) > 0`, {
      timeout: 120000,
      what: "the first hits",
    });
    await waitForFrames(page, 45);
    assert.ok((await canvasColours(page)) > 16, "the song's canvas is (nearly) blank");
    await shot("song.png");

    await waitForRoom(page, song.results, { timeout: 10 * 60 * 1000 });
    const results = await page.evaluate(
      (s) => ({ score: window.tavlorin.global(s.score), hits: window.tavlorin.global("dapat"), misses: window.tavlorin.global("tinggal") }),
      song,
    );
    report.autoplay_results = results;
    assert.ok(results.score > 0, "autoplay scored nothing");
    assert.ok(results.hits > 0, "autoplay hit nothing");
    assert.equal(results.misses, 0, "autoplay missed notes");
    // The exit button comes after the results are counted up; leaving stores the best score.
    await waitForGame(page, "window.tavlorin.dump().instances.some((i) => i.kind === 'back_berakhir')", {
      timeout: 30000,
      what: "the results' exit button",
    });
    await shot("results.png");
    // Offline, the share button says so in the browser's own message box.
    await page.context().setOffline(true);
    assert.equal(await page.evaluate(() => navigator.onLine), false);
    const dialog = page.waitForEvent("dialog", { timeout: 20000 });
    await tapInstance(page, "obj_facebook");
    const message = await dialog;
    report.offline_message = message.message();
    assert.equal(message.type(), "alert");
    assert.ok(message.message().length > 0, "the offline message is empty");
    await message.accept();
    await page.context().setOffline(false);
    assert.equal(await page.evaluate(() => window.tavlorin.room()), song.results, "the message left the results");
    await tapInstance(page, "back_berakhir");
    await waitForRoom(page, "list_lagu", { timeout: 20000 });
    await page.evaluate(() => window.tavlorin.whenStored());
    const stored = await page.evaluate((f) => window.tavlorin.storedFile(f), song.file);
    assert.match(stored ?? "", new RegExp(`^${song.key}=${results.score}$`, "m"), `the stored ${song.file}: ${stored}`);
    assert.equal(await page.evaluate(() => window.tavlorin.storageErrors), 0);
    report.best_score = results.score;
  });

  it("shows the new best score on the song list after a reload", async () => {
    assert.ok(report.best_score > 0, "no best score was stored by the song before");
    await page.goto(server.url);
    await openSongList();
    assert.equal(await page.evaluate((s) => window.tavlorin.global(s.best), song), report.best_score);
    // The run's replay, a file in a folder of the storage, came back from the database with the
    // rest, and the database was read whole (not taken for failed).
    const storage = await page.evaluate(() => ({
      database: window.tavlorin.database,
      restored: window.tavlorin.restoredFromMirror,
      replays: Module.FS.readdir("/storage/replays").filter((n) => /^pusaka-\d{6}-best\.replay$/.test(n)),
    }));
    assert.equal(storage.database, "idb");
    assert.deepEqual(storage.restored, []);
    assert.equal(storage.replays.length, 1, `replays: ${storage.replays}`);
    await waitForFrames(page, 15);
    await shot("list-after-reload.png");
  });

  // The best is stored the moment the results show; the page copies each store to the browser's
  // database at once. A reload at that moment (the database's write perhaps not finished), or once
  // the database has it, finds it.
  for (const when of ["as the results show", "once the database has it"]) {
    it(`keeps the new best score when the page is reloaded ${when}`, async () => {
      // A phone of its own: no best score yet.
      const other = await launchPhone();
      try {
        const p = await other.context.newPage();
        await p.goto(`${server.url}?autoplay=1&speed=8`);
        await waitForRoom(p, "menu", { timeout: 60000 });
        await tapInstance(p, "obj_mulai");
        await waitForRoom(p, "list_lagu", { timeout: 20000 });
        await tapInstance(p, song.button);
        await waitForRoom(p, song.results, { timeout: 10 * 60 * 1000 });
        const score = await p.evaluate((s) => window.tavlorin.global(s.score), song);
        assert.ok(score > 0, "autoplay scored nothing");
        if (when === "once the database has it") await p.evaluate(() => window.tavlorin.whenStored());
        await p.reload();
        await waitForRoom(p, "menu", { timeout: 60000 });
        assert.equal(await p.evaluate((s) => window.tavlorin.global(s.best), song), score, "the best score was lost");
        assert.match(await p.evaluate((f) => window.tavlorin.storedFile(f), song.file) ?? "",
          new RegExp(`^${song.key}=${score}$`, "m"));
      } finally {
        await other.close();
      }
    });
  }

  it("shows no ad by default: nothing over the song list or the pause menu", async () => {
    const other = await launchPhone();
    try {
      const p = await other.context.newPage();
      await p.goto(`${server.url}?os=android`);
      await waitForRoom(p, "menu", { timeout: 60000 });
      await tapInstance(p, "obj_mulai");
      await waitForRoom(p, "list_lagu", { timeout: 20000 });
      await waitForFrames(p, 30);
      await p.screenshot({ path: join(shots, "list-no-ads.png") });
      for (const [x, y] of [[20, 10], [300, 40]])
        assert.ok(!near(await displayPixel(p, x, y), bannerGround), `an ad banner at (${x}, ${y})`);
      await p.goto(`${server.url}?os=android`);
      await pauseTheSong(p);
      await p.screenshot({ path: join(shots, "pause-no-ads.png") });
      const share = await coveredByInterstitial(p);
      assert.ok(share < 0.3, `${Math.round(share * 100)}% of the pause menu is covered by an ad's ground`);
    } finally {
      await other.close();
    }
  });

  // With the stand-in ads a full-screen interstitial shows over the pause menu. The tap that closes
  // it presses nothing beneath: not RESTART (320, 420), not HOME (155, 420). The next tap does.
  for (const [x, y, button] of [[320, 420, "RESTART"], [155, 420, "HOME"]]) {
    it(`closes the stand-in interstitial with a tap on ${button}'s place without pressing ${button}`, async () => {
      const other = await launchPhone();
      try {
        const p = await other.context.newPage();
        await p.goto(`${server.url}?os=android&ads=local`);
        await pauseTheSong(p);
        const before = await coveredByInterstitial(p);
        assert.ok(before > 0.9, `no interstitial over the pause menu (${Math.round(before * 100)}% covered)`);
        if (button === "HOME") await p.screenshot({ path: join(shots, "interstitial.png") });
        const roomsBefore = (await p.evaluate(() => window.tavlorin.rooms)).length;
        await tapDisplay(p, x, y);
        await waitForFrames(p, 10);
        assert.ok((await coveredByInterstitial(p)) < 0.3, "the tap left the interstitial up");
        assert.equal(await p.evaluate(() => window.tavlorin.room()), song.room, `the closing tap pressed ${button}`);
        assert.equal((await p.evaluate(() => window.tavlorin.rooms)).length, roomsBefore, `the closing tap pressed ${button}`);
        assert.ok(await p.evaluate(() => window.tavlorin.dump().instances.some((i) => i.kind === "tombol_pause")),
          "the pause menu was left");
        // The same place, now that the ad is gone, is the button: the paused song is left.
        await tapDisplay(p, x, y);
        await waitForGame(p, "!window.tavlorin.dump().instances.some((i) => i.kind === 'tombol_pause')", {
          timeout: 20000,
          what: `${button} to act`,
        });
      } finally {
        await other.close();
      }
    });
  }

  it("counts each touch once, as a finger, with no mouse events copied from it", async () => {
    // On the song list from the reload before.
    await waitForRoom(page, "list_lagu", { timeout: 20000 });
    await page.evaluate(() => {
      window.__mouseEvents = 0;
      for (const type of ["mousedown", "mouseup", "click"]) {
        window.addEventListener(type, () => { if (type !== "click") window.__mouseEvents++; }, true);
      }
    });
    await tapInstance(page, "back_button");
    await waitForRoom(page, "menu", { timeout: 20000 });
    assert.equal(await page.evaluate(() => window.__mouseEvents), 0, "the browser copied the touch into mouse events");
  });

  it("keeps a setting across a reload: vibration turned on in the settings screen", async () => {
    // The browser's vibration call, watched from the start of every page load.
    await page.addInitScript(() => {
      window.__vibrations = [];
      navigator.vibrate = (pattern) => {
        window.__vibrations.push(pattern);
        return true;
      };
    });
    await page.goto(server.url);
    await waitForRoom(page, "menu", { timeout: 60000 });
    assert.equal(await page.evaluate(() => window.tavlorin.global("getar")), 0, "vibration is on from the start");
    await tapInstance(page, "object96");
    await waitForRoom(page, "room_setting", { timeout: 20000 });
    await tapInstance(page, "vibrate_off");
    await waitForGame(page, "window.tavlorin.global('getar') === 1", { timeout: 20000, what: "vibration to turn on" });
    await page.evaluate(() => window.tavlorin.whenStored());
    await page.reload();
    await waitForRoom(page, "menu", { timeout: 60000 });
    assert.equal(await page.evaluate(() => window.tavlorin.global("getar")), 1, "the setting was lost in the reload");
  });

  it("takes several fingers at once on the lanes, and vibrates through the browser", async () => {
    await page.goto(server.url);
    await openSongList();
    await tapInstance(page, song.button);
    await waitForRoom(page, song.room, { timeout: 20000 });
    // After the loading screen the lanes open; the first note reaches the tabs some seconds later,
    // so the fingers below press on empty lanes.
    await waitForGame(page, "window.tavlorin.dump().instances.some((i) => i.kind === 'control_tombol')", {
      timeout: 60000,
      what: "the lanes to open",
    });
    // Green's and yellow's touch regions, low on the display.
    const green = await displayToPage(page, 100, 850);
    const yellow = await displayToPage(page, 316, 850);
    const cdp = await page.context().newCDPSession(page);
    const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
    const settle = () => waitForFrames(page, 3);  // the touches' frame, and the one that lets go of a lane
    // Which lanes show their pressed tab, in one look at the game.
    const held = () =>
      page.evaluate(() =>
        ["green", "red", "yellow", "blue", "orange"].filter((lane) =>
          window.tavlorin.dump().instances.some((i) => i.kind === `obj_tab_${lane}2`),
        ),
      );
    await touch("touchStart", [{ x: green.x, y: green.y, id: 1 }]);
    await touch("touchStart", [
      { x: green.x, y: green.y, id: 1 },
      { x: yellow.x, y: yellow.y, id: 2 },
    ]);
    await settle();
    assert.deepEqual(await held(), ["green", "yellow"], "two fingers do not hold their two lanes");
    // The first finger lifts; the second stays.
    await touch("touchEnd", [{ x: green.x, y: green.y, id: 1 }]);
    await settle();
    assert.deepEqual(await held(), ["yellow"], "lifting one finger does not let go of its lane alone");
    await touch("touchEnd", []);
    await settle();
    assert.deepEqual(await held(), [], "a lane is still held after every finger lifted");
    // Vibration is on (the test before): letting go of a lane over no note buzzes.
    const buzzes = await page.evaluate(() => window.__vibrations);
    assert.ok(buzzes.length >= 1, "no vibration when fingers let go over no note");
    assert.ok(buzzes.every((ms) => Number.isInteger(ms) && ms > 0 && ms <= 200), `odd vibrations: ${buzzes}`);
    await cdp.detach();
  });

  it("pauses the song when the page is hidden", async () => {
    // In the song from the test before.
    assert.equal(await page.evaluate(() => window.tavlorin.room()), song.room);
    assert.equal(await page.evaluate(() => window.tavlorin.global("jalan")), 0, "the song is paused already");
    await page.evaluate(() => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    assert.notEqual(await page.evaluate(() => window.tavlorin.global("jalan")), 0, "the hidden page's song plays on");
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await waitForFrames(page, 15);
    await shot("paused.png");
  });

  it("turns the phone's back button into the back key; in the menu the second press leaves", async () => {
    // Another address before this page's, to tell leaving apart from staying.
    await page.goto(`${server.url}?seed=2`);
    await waitForRoom(page, "menu", { timeout: 60000 });
    await page.goto(server.url);
    await openSongList();  // the tap on START makes the history entry
    const url = page.url();
    await page.goBack();
    await waitForRoom(page, "menu", { timeout: 20000 });
    assert.equal(page.url(), url, "the back button left the page instead of reaching the game");
    // In the menu the back key has nothing to close: that press still goes to the game, and
    // only the one after it leaves the page.
    await page.evaluate(() => { window.__stillHere = true; });
    await page.goBack();
    await waitForFrames(page, 5);  // the back key's press and release have reached the game
    assert.equal(await page.evaluate(() => window.__stillHere === true && window.tavlorin.room()), "menu",
      "the first press in the menu left the page");
    await page.goBack();
    // The page before is loaded in its place.
    await waitForGame(page, "window.__stillHere !== true && location.search === '?seed=2'", {
      timeout: 20000,
      what: "the second press to leave",
    });
    assert.deepEqual(consoleLines.filter((l) => /pageerror|abort/i.test(l)), []);
  });

  it("has no EXIT in the menu: a page is closed by its tab", async () => {
    await page.goto(server.url);
    await waitForRoom(page, "menu", { timeout: 60000 });
    await waitForFrames(page, 5);
    const kinds = await page.evaluate(() => window.tavlorin.dump().instances.map((i) => i.kind));
    assert.ok(kinds.includes("obj_mulai") && kinds.includes("object96"), `the menu's buttons: ${kinds}`);
    assert.ok(!kinds.includes("obj_exit"), "EXIT is in the page's menu");
    assert.equal(await page.evaluate(() => window.tavlorin.ended), false);
  });

  it("fits a smaller, denser phone screen with bars above and below, and taps still land", async () => {
    const small = await launchPhone({ width: 390, height: 844, scale: 3 });
    try {
      const p = await small.context.newPage();
      await p.goto(server.url);
      await waitForRoom(p, "menu", { timeout: 60000 });
      const box = await p.evaluate(() => {
        const c = document.getElementById("canvas");
        const r = c.getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height, pw: c.width, ph: c.height, scroll: document.scrollingElement.scrollHeight };
      });
      assert.equal(box.w, 390, "the canvas does not take the screen's width");
      assert.equal(box.h, 585, "the canvas is not 2:3");
      assert.equal(box.y, (844 - 585) / 2, "the canvas is not centred between bars");
      assert.equal(box.scroll, 844, "the page scrolls");
      assert.deepEqual([box.pw, box.ph], [780, 1170], "the canvas's pixels do not follow the screen's");
      await waitForFrames(p, 30);
      const shot = await p.screenshot({ path: join(shots, "menu-390x844.png") });
      // The bands above and below are the menu's night sky, not black: most of their pixels have
      // the colour of the sky's top row inside the canvas, and a few are stars.
      const png = decodePng(shot);
      const k = png.width / 390;
      const at = (x, y) => {
        const i = (Math.floor(y * k) * png.width + Math.floor(x * k)) * png.channels;
        return [png.data[i], png.data[i + 1], png.data[i + 2]];
      };
      const sky = at(195, box.y + 2);
      const close = (a, b) => a.every((v, j) => Math.abs(v - b[j]) <= 8);
      assert.ok(sky[2] > 40 && sky[2] > sky[0], `the menu's sky is not its dark blue: ${sky}`);
      for (const [name, y0, y1] of [["top", 0, box.y], ["bottom", box.y + box.h, 844]]) {
        let skyish = 0, bright = 0, all = 0;
        for (let y = y0 + 1; y < y1 - 1; y += 1)
          for (let x = 1; x < 389; x += 1) {
            const c = at(x, y);
            all += 1;
            if (close(c, sky)) skyish += 1;
            if (c[0] > 120 && c[1] > 120 && c[2] > 120) bright += 1;
          }
        assert.ok(skyish > all * 0.9, `the ${name} band is not the menu's sky (${skyish} of ${all} pixels near ${sky})`);
        assert.ok(bright > 0, `the ${name} band has no stars`);
      }
      const start = await p.evaluate(() => window.tavlorin.dump().instances.find((i) => i.kind === "obj_mulai").bbox);
      await p.touchscreen.tap(box.x + ((start[0] + start[2]) / 2) * (390 / 640), box.y + ((start[1] + start[3]) / 2) * (585 / 960));
      await waitForRoom(p, "list_lagu", { timeout: 20000 });
    } finally {
      await small.close();
    }
  });
});
