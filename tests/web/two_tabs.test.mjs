// Two tabs of the page on one browser's storage: each store writes its own file to the database
// and leaves the other tab's alone, and a new best is compared with what any tab stored last.
// Run by scripts/web/test.sh with the page test.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { launchPhone, servePage, tapInstance, waitForGame, waitForRoom } from "../../web/test/driver.mjs";

const pageDir = resolve(process.env.TAVLORIN_WEB_PAGE ?? "build/web/page");

// What a fresh tab finds in the database, file by file (read the way the page reads it at start).
async function storedInDatabase(page, name) {
  return page.evaluate((n) => window.tavlorin.storedFile(n), name);
}

async function playMusic1ToTheResults(page) {
  await page.bringToFront();
  await waitForRoom(page, "berakhir_indonesia_pusaka", { timeout: 10 * 60 * 1000 });
  await page.evaluate(() => window.tavlorin.whenStored());
}

describe("two tabs of the page", { timeout: 15 * 60 * 1000 }, () => {
  let server, phone;
  before(async () => {
    assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: run scripts/web/build.sh first`);
    server = await servePage(pageDir);
    phone = await launchPhone();
  });
  after(async () => {
    if (phone) await phone.close();
    if (server) await server.stop();
  });

  it("keep what the other stored: a setting stored in one leaves the other's best score", async () => {
    // Tab A opens the settings screen first, before tab B has stored anything.
    const a = await phone.context.newPage();
    await a.goto(`${server.url}?room=room_setting`);
    await waitForRoom(a, "room_setting", { timeout: 60000 });

    const b = await phone.context.newPage();
    await b.goto(`${server.url}?autoplay=1&speed=8&room=room_indonesia_pusaka`);
    await playMusic1ToTheResults(b);
    const best = await b.evaluate(() => window.tavlorin.global("scorepusaka"));
    assert.ok(best > 0, "autoplay scored nothing");

    // Tab A stores a setting: only setting.ini goes to the database.
    await a.bringToFront();
    await tapInstance(a, "kotak");
    await waitForGame(a, "window.tavlorin.global('suara') === 1", { timeout: 20000, what: "the miss effect on" });
    await a.evaluate(() => window.tavlorin.whenStored());
    assert.equal(await a.evaluate(() => window.tavlorin.storageErrors), 0);

    const fresh = await phone.context.newPage();
    await fresh.goto(`${server.url}?room=list_lagu`);
    await waitForRoom(fresh, "list_lagu", { timeout: 60000 });
    assert.equal(await fresh.evaluate(() => window.tavlorin.global("tinggipusaka")), best, "tab B's best survived");
    assert.equal(await fresh.evaluate(() => window.tavlorin.global("suara")), 1, "tab A's setting survived");
    assert.match((await storedInDatabase(fresh, "pusaka.ini")) ?? "", new RegExp(`^score7=${best}$`, "m"));
    for (const p of [a, b, fresh]) await p.close();
  });

  it("compare a new best with what another tab stored since, not with what they read at start", async () => {
    // A browser of its own: tab A starts MUSIC 1 with no best at all.
    const own = await launchPhone();
    const a = await own.context.newPage();
    await a.goto(`${server.url}?autoplay=1&speed=8&room=room_indonesia_pusaka`);
    await waitForRoom(a, "room_indonesia_pusaka", { timeout: 60000 });
    // Meanwhile another tab stores a best far above anything A will score.
    const c = await own.context.newPage();
    await c.goto(`${server.url}?room=list_lagu`);
    await waitForRoom(c, "list_lagu", { timeout: 60000 });
    await c.evaluate(() => {
      const text = "[tes]\nscore7=99999999\n";
      // Stored as the game stores: the file in the tab's folder, then that one file to the database.
      Module.FS.writeFile("/storage/pusaka.ini", text);
      Module.tavlorinStoreFile("pusaka.ini");
    });
    await c.evaluate(() => window.tavlorin.whenStored());
    await c.close();

    await playMusic1ToTheResults(a);
    const score = await a.evaluate(() => window.tavlorin.global("scorepusaka"));
    assert.ok(score > 0 && score < 99999999);
    assert.equal(await a.evaluate(() => window.tavlorin.global("tinggipusaka")), 99999999,
      "the higher best another tab stored is taken up");
    const fresh = await own.context.newPage();
    await fresh.goto(`${server.url}?room=list_lagu`);
    await waitForRoom(fresh, "list_lagu", { timeout: 60000 });
    assert.equal(await fresh.evaluate(() => window.tavlorin.global("tinggipusaka")), 99999999, "not overwritten");
    await own.close();
  });

  // A tab that sat on the song list while another stored a best shows it once it is looked at
  // again (the page visible again) or the list is entered anew, rather than the 0 it read at start.
  for (const how of ["becomes visible again", "enters the song list again"]) {
    it(`read the stored bests anew when a tab ${how}`, async () => {
      const own = await launchPhone();
      try {
        const a = await own.context.newPage();
        await a.goto(`${server.url}?room=list_lagu`);
        await waitForRoom(a, "list_lagu", { timeout: 60000 });
        assert.equal(await a.evaluate(() => window.tavlorin.global("tinggipusaka")), 0);
        const c = await own.context.newPage();
        await c.goto(`${server.url}?room=list_lagu`);
        await waitForRoom(c, "list_lagu", { timeout: 60000 });
        await c.evaluate(() => {
          Module.FS.writeFile("/storage/pusaka.ini", "[tes]\nscore7=4321\n");
          Module.tavlorinStoreFile("pusaka.ini");
        });
        await c.evaluate(() => window.tavlorin.whenStored());
        await c.close();
        await a.bringToFront();
        if (how === "becomes visible again") {
          await a.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
        } else {
          await tapInstance(a, "back_button");
          await waitForRoom(a, "menu", { timeout: 20000 });
          await tapInstance(a, "obj_mulai");
          await waitForRoom(a, "list_lagu", { timeout: 20000 });
        }
        await waitForGame(a, "window.tavlorin.global('tinggipusaka') === 4321", {
          timeout: 10000,
          what: "the other tab's best on this tab's list",
        });
      } finally {
        await own.close();
      }
    });
  }
});
