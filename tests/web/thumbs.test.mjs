// Buttons for thumbs on a small phone (360 x 800): a touch within a 44 CSS px square round a
// button of the song list, the settings or the results presses it, though the game draws (and
// judges) the button smaller; a touch beyond that square does not (the results' buttons are 44 CSS
// px or more already). Run by scripts/web/test.sh.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { launchPhone, servePage, waitForFrames, waitForGame, waitForRoom } from "../../web/test/driver.mjs";

const pageDir = resolve(process.env.TAVLORIN_WEB_PAGE ?? "build/web/page");
const shots = resolve(process.env.TAVLORIN_WEB_SHOTS ?? join(pageDir, "..", "shots"));
const phoneSize = { width: 360, height: 800, scale: 3 };
const thumb = 44;  // CSS px

// The page's CSS px per display pixel, and the canvas's place.
async function canvasBox(page) {
  return page.locator("#canvas").boundingBox();
}
const toCss = (box, b) => b.map((v, i) => (i % 2 === 0 ? box.x + (v * box.width) / 640 : box.y + (v * box.height) / 960));

// A point `by` CSS px beyond the edge of the button of `kind` where its box is thinner than the
// thumb's square (below it, else right of it), lying in no other button's box.
async function pointBeside(page, kind, by) {
  const box = await canvasBox(page);
  const targets = await page.evaluate(() => window.tavlorin.tapTargets());
  const target = targets.find((t) => t.kind === kind);
  assert.ok(target, `no ${kind} to tap among ${targets.map((t) => t.kind)}`);
  const [l, t, r, b] = toCss(box, target.box);
  const point = b - t < thumb ? { x: (l + r) / 2, y: b + by, room: (thumb - (b - t)) / 2 }
                              : { x: r + by, y: (t + b) / 2, room: (thumb - (r - l)) / 2 };
  assert.ok(point.room > 0, `${kind} is ${r - l} x ${b - t} CSS px already`);
  for (const other of targets) {
    if (other === target) continue;
    const [ol, ot, or, ob] = toCss(box, other.box);
    assert.ok(!(point.x >= ol && point.x <= or && point.y >= ot && point.y <= ob), `the point beside ${kind} is on ${other.kind}`);
  }
  return point;
}

describe("buttons for thumbs at 360 x 800", { timeout: 10 * 60 * 1000 }, () => {
  let server, phone, page;
  const sizes = {};
  before(async () => {
    assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: run scripts/web/build.sh first`);
    mkdirSync(shots, { recursive: true });
    server = await servePage(pageDir);
    phone = await launchPhone(phoneSize);
    page = await phone.context.newPage();
  });
  after(async () => {
    if (phone) await phone.close();
    if (server) await server.stop();
    writeFileSync(join(shots, "thumbs-report.json"), JSON.stringify(sizes, null, 2) + "\n");
  });

  async function toList() {
    await page.goto(`${server.url}?room=list_lagu`);
    await waitForRoom(page, "list_lagu", { timeout: 60000 });
    await waitForFrames(page, 5);
  }
  async function toSettings() {
    await page.goto(`${server.url}?room=room_setting`);
    await waitForRoom(page, "room_setting", { timeout: 60000 });
    await waitForFrames(page, 5);
  }

  // Where to start, the button, and what shows that it was pressed.
  const cases = [
    { what: "the song list's back button", start: toList, kind: "back_button", done: "window.tavlorin.room() === 'menu'" },
    { what: "MUSIC 1's PLAY", start: toList, kind: "tombol_indonesia_pusaka", done: "window.tavlorin.room() === 'room_indonesia_pusaka'" },
    { what: "the settings' vibration box", start: toSettings, kind: "vibrate_off", done: "window.tavlorin.global('getar') === 1" },
  ];

  it("presses a small button from a touch within its thumb's square, and not from one beyond it", async () => {
    for (const c of cases) {
      await c.start();
      const box = await canvasBox(page);
      // The buttons as drawn, for the README's figures.
      sizes[c.start.name] = (await page.evaluate(() => window.tavlorin.tapTargets())).map((t) => {
        const [l, tp, r, b] = toCss(box, t.box);
        return { kind: t.kind, css: [Math.round(r - l), Math.round(b - tp)] };
      });
      // Just beyond the square first (4 CSS px): not pressed.
      const { room } = await pointBeside(page, c.kind, 0);
      const far = await pointBeside(page, c.kind, room + 4);
      await page.touchscreen.tap(far.x, far.y);
      await waitForFrames(page, 10);
      assert.equal(await page.evaluate(c.done), false, `${c.what}: a touch beyond its thumb's square pressed it`);
      // Within it, outside the button as drawn: pressed.
      const near = await pointBeside(page, c.kind, room / 2);
      await page.touchscreen.tap(near.x, near.y);
      await waitForGame(page, c.done, { timeout: 20000, what: `${c.what} to be pressed` });
    }
  });
});
