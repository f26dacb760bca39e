// The page on a phone: the band below the game plays the lanes, the page's own pause button,
// and storage that cannot fail silently (a database that refuses, or none at all).
// Run by scripts/web/test.sh with the page test; screenshots land beside its own.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import {
  launchPhone,
  servePage,
  tapInstance,
  waitForFrames,
  waitForGame,
  waitForRoom,
  watchConsole,
} from "../../web/test/driver.mjs";

const pageDir = resolve(process.env.TAVLORIN_WEB_PAGE ?? "build/web/page");
const shots = resolve(process.env.TAVLORIN_WEB_SHOTS ?? join(pageDir, "..", "shots"));

// The two phones the page is made for, at their own density.
const phones = [
  { name: "390x844", width: 390, height: 844, scale: 3 },
  { name: "360x800", width: 360, height: 800, scale: 3 },
];
const lanes = ["green", "red", "yellow", "blue", "orange"];
// The lanes' touch regions' centres along x, in display pixels.
const laneX = [100, 223, 316, 425, 540];

const report = {};

async function canvasBox(p) {
  return p.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height };
  });
}

async function heldLanes(p) {
  return p.evaluate((names) => {
    const kinds = new Set(window.tavlorin.dump().instances.map((i) => i.kind));
    return names.filter((lane) => kinds.has(`obj_tab_${lane}2`));
  }, lanes);
}

async function intoMusic1(p, url) {
  await p.goto(url);
  await waitForRoom(p, "menu", { timeout: 60000 });
  await tapInstance(p, "obj_mulai");
  await waitForRoom(p, "list_lagu", { timeout: 20000 });
  await tapInstance(p, "tombol_indonesia_pusaka");
  await waitForRoom(p, "room_indonesia_pusaka", { timeout: 20000 });
  await waitForGame(p, "window.tavlorin.dump().instances.some((i) => i.kind === 'control_tombol')", {
    timeout: 60000,
    what: "the lanes to open",
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

describe("the page on a phone", { timeout: 20 * 60 * 1000 }, () => {
  let server;
  before(async () => {
    assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: run scripts/web/build.sh first`);
    mkdirSync(shots, { recursive: true });
    server = await servePage(pageDir);
  });
  after(async () => {
    if (server) await server.stop();
    writeFileSync(join(shots, "phone-report.json"), JSON.stringify(report, null, 2) + "\n");
    if (Object.keys(report).length) console.log("phone:", JSON.stringify(report));
  });

  it("plays the lanes from the band below the game at 390x844, and a held lane there scores MUSIC 1's notes", async () => {
    const phone = await launchPhone(phones[0]);
    try {
      const p = await phone.context.newPage();
      await intoMusic1(p, server.url);
      const box = await canvasBox(p);
      assert.ok(844 - (box.y + box.h) > 100, `no band below the game: the canvas ends at ${box.y + box.h}`);
      const cdp = await p.context().newCDPSession(p);
      const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
      // Just under the canvas, and at the screen's very bottom: both are the lanes.
      const yJustBelow = box.y + box.h + 10;
      const yBottom = 843;
      const at = (lane, y, id) => ({ x: box.x + (laneX[lane] * box.w) / 640, y, id });
      await touch("touchStart", [at(0, yJustBelow, 1)]);
      await touch("touchStart", [at(0, yJustBelow, 1), at(2, yBottom, 2)]);
      await waitForFrames(p, 3);
      assert.deepEqual(await heldLanes(p), ["green", "yellow"], "touches in the band below do not hold their lanes");
      await touch("touchEnd", []);
      await waitForFrames(p, 3);
      assert.deepEqual(await heldLanes(p), [], "a lane is still held after the band's fingers lifted");

      // Every lane held from the band's bottom edge until the song's first notes reach the tabs:
      // a lane held before its note comes hits it.
      const all = lanes.map((_, i) => at(i, yBottom, 10 + i));
      for (let n = 1; n <= all.length; n++) await touch("touchStart", all.slice(0, n));
      await waitForGame(p, "window.tavlorin.global('dapat') > 0 && window.tavlorin.global('scorepusaka') > 0", {
        timeout: 120000,
        what: "a note hit from the band",
      });
      await p.screenshot({ path: join(shots, "band-hit-390x844.png") });
      await touch("touchEnd", []);
      await cdp.detach();

      // How long each press waited, from its own timestamp, before the game's frame took it in.
      const ages = await p.evaluate(() => window.tavlorin.touchAges);
      assert.ok(ages.length >= 7, `the game took in ${ages.length} presses, not the band's 7`);
      assert.ok(ages.every((ms) => ms >= 0 && ms < 1000), `odd touch ages: ${ages}`);
      report.touch_to_frame_ms = { median: median(ages), max: Math.max(...ages), presses: ages.length };
    } finally {
      await phone.close();
    }
  });

  for (const ph of phones) {
    it(`pauses MUSIC 1 with the page's pause button at ${ph.name}, in the band above the game`, async () => {
      const phone = await launchPhone(ph);
      try {
        const p = await phone.context.newPage();
        const lines = watchConsole(p);
        await p.goto(server.url);
        await waitForRoom(p, "menu", { timeout: 60000 });
        assert.equal(await p.locator('button[aria-label="Pause"]').isVisible(), false, "a pause button in the menu");
        await waitForFrames(p, 30);
        await p.screenshot({ path: join(shots, `menu-${ph.name}.png`) });
        await tapInstance(p, "obj_mulai");
        await waitForRoom(p, "list_lagu", { timeout: 20000 });
        await waitForFrames(p, 15);
        await p.screenshot({ path: join(shots, `list-${ph.name}.png`) });
        await tapInstance(p, "tombol_indonesia_pusaka");
        await waitForRoom(p, "room_indonesia_pusaka", { timeout: 20000 });
        const button = p.locator('button[aria-label="Pause"]');
        await waitForGame(p, "window.tavlorin.songPlaying", { timeout: 60000, what: "the song to play" });
        await waitForGame(p, "window.tavlorin.dump().instances.some((i) => i.kind === 'control_tombol')", {
          timeout: 60000,
          what: "the lanes to open",
        });
        await waitForFrames(p, 60);
        assert.ok(await button.isVisible(), "no pause button while the song plays");
        const b = await button.boundingBox();
        const box = await canvasBox(p);
        assert.ok(b.y + b.height <= box.y, `the pause button (${b.y}..${b.y + b.height}) is not in the band above the game (from ${box.y})`);
        assert.ok(b.width >= 44 && b.height >= 44, `the pause button is ${b.width}x${b.height} CSS px`);
        await p.screenshot({ path: join(shots, `play-${ph.name}.png`) });
        await button.tap();
        await waitForGame(p, "window.tavlorin.dump().instances.some((i) => i.kind === 'tombol_pause')", {
          timeout: 20000,
          what: "the pause menu",
        });
        assert.notEqual(await p.evaluate(() => window.tavlorin.global("jalan")), 0, "the song plays on");
        await waitForGame(p, "!window.tavlorin.songPlaying", { timeout: 5000, what: "the button to go with the pause" });
        assert.equal(await button.isVisible(), false, "the pause button stays over the pause menu");
        await p.screenshot({ path: join(shots, `paused-${ph.name}.png`) });
        assert.deepEqual(lines.filter((l) => /pageerror|abort/i.test(l)), []);
      } finally {
        await phone.close();
      }
    });
  }

  it("puts the pause button over the game's top corner where there is no band", async () => {
    const phone = await launchPhone();  // 640 x 960: the game fills the screen
    try {
      const p = await phone.context.newPage();
      await intoMusic1(p, server.url);
      const b = await p.locator('button[aria-label="Pause"]').boundingBox();
      const box = await canvasBox(p);
      assert.ok(b && b.y >= box.y && b.y + b.height < box.y + 80 && b.x < box.x + 80, `the button stands at ${JSON.stringify(b)}`);
      await p.screenshot({ path: join(shots, "play-640x960.png") });
    } finally {
      await phone.close();
    }
  });

  it("asks for the phone to be turned upright in landscape, and only there", async () => {
    const phone = await launchPhone({ width: 844, height: 390, scale: 3 });
    try {
      const p = await phone.context.newPage();
      await p.goto(server.url);
      await waitForRoom(p, "menu", { timeout: 60000 });
      const hint = p.locator("#rotate");
      assert.ok(await hint.isVisible(), "no hint to turn the phone in landscape");
      assert.match(await hint.innerText(), /Turn your phone upright/);
      await p.screenshot({ path: join(shots, "landscape-844x390.png") });
      await p.setViewportSize({ width: 390, height: 844 });
      await waitForGame(p, "getComputedStyle(document.getElementById('rotate')).display === 'none'", {
        timeout: 5000,
        what: "the hint to go in portrait",
      });
    } finally {
      await phone.close();
    }
  });

  it("says BEST NOT SAVED when the browser's database fails, and keeps the best through a reload by the local copy", async () => {
    const phone = await launchPhone(phones[0]);
    try {
      const p = await phone.context.newPage();
      // Every opening of the database fails, as it does in some private windows and full disks.
      await p.addInitScript(() => {
        const failing = () => {
          const request = { error: new DOMException("refused by the test", "UnknownError") };
          setTimeout(() => { if (request.onerror) request.onerror({ target: request, preventDefault() {} }); }, 0);
          return request;
        };
        window.indexedDB.open = failing;
      });
      await p.goto(`${server.url}?autoplay=1&speed=8&room=room_indonesia_pusaka`);
      await waitForRoom(p, "berakhir_indonesia_pusaka", { timeout: 10 * 60 * 1000 });
      assert.equal(await p.evaluate(() => window.tavlorin.database), "failed");
      const score = await p.evaluate(() => window.tavlorin.global("scorepusaka"));
      assert.ok(score > 0, "autoplay scored nothing");
      assert.match(await p.evaluate(() => window.tavlorin.bestNotice()), /^Could not save your best score: /);
      await waitForGame(p, "window.tavlorin.dump().instances.some((i) => i.kind === 'back_berakhir')", {
        timeout: 60000,
        what: "the results' exit button",
      });
      await p.screenshot({ path: join(shots, "results-not-saved-390x844.png") });
      await p.goto(`${server.url}?room=list_lagu`);
      await waitForRoom(p, "list_lagu", { timeout: 60000 });
      assert.equal(await p.evaluate(() => window.tavlorin.global("tinggipusaka")), score, "the best was lost in the reload");
      // The best's file, and the run's replay (a folder of the storage) with it.
      const restored = await p.evaluate(() => window.tavlorin.restoredFromMirror);
      assert.equal(restored.length, 2, `restored ${restored}`);
      assert.ok(restored.includes("pusaka.ini"), `restored ${restored}`);
      const replay = restored.find((name) => /^replays\/pusaka-\d{6}-best\.replay$/.test(name));
      assert.ok(replay, `no replay restored: ${restored}`);
      assert.ok((await p.evaluate((name) => window.tavlorin.storedFile(name), replay)).length > 0, "the replay is empty");
    } finally {
      await phone.close();
    }
  });

  it("starts without any database, says so once, and keeps a best in local storage", async () => {
    const phone = await launchPhone(phones[1]);
    try {
      const p = await phone.context.newPage();
      await p.addInitScript(() => {
        Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true });
      });
      await p.goto(`${server.url}?autoplay=1&speed=8&room=room_indonesia_pusaka`);
      await waitForRoom(p, "berakhir_indonesia_pusaka", { timeout: 10 * 60 * 1000 });
      assert.equal(await p.evaluate(() => window.tavlorin.database), "none");
      const notices = await p.evaluate(() => window.tavlorin.notices);
      assert.equal(notices.length, 1, `notices: ${JSON.stringify(notices)}`);
      assert.match(notices[0], /no database/);
      const score = await p.evaluate(() => window.tavlorin.global("scorepusaka"));
      assert.equal(await p.evaluate(() => window.tavlorin.bestNotice()), "", "a best kept in local storage is saved");
      await waitForGame(p, "window.tavlorin.dump().instances.some((i) => i.kind === 'back_berakhir')", {
        timeout: 60000,
        what: "the results' exit button",
      });
      await p.screenshot({ path: join(shots, "results-360x800.png") });
      await p.goto(`${server.url}?room=list_lagu`);
      await waitForRoom(p, "list_lagu", { timeout: 60000 });
      assert.equal(await p.evaluate(() => window.tavlorin.global("tinggipusaka")), score);
    } finally {
      await phone.close();
    }
  });
});
