// The page as an app: its manifest and icons, what a first and a second visit download before the
// menu shows (a song's music only once the song is chosen), and a start without a network from
// what the service worker kept. Run by scripts/web/test.sh with the page test.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { decodePng, launchPhone, servePage, tapInstance, waitForGame, waitForRoom } from "../../web/test/driver.mjs";

const pageDir = resolve(process.env.TAVLORIN_WEB_PAGE ?? "build/web/page");
const shots = resolve(process.env.TAVLORIN_WEB_SHOTS ?? join(pageDir, "..", "shots"));
const report = {};

describe("the page as an app", { timeout: 15 * 60 * 1000 }, () => {
  let server, phone, page;
  before(async () => {
    assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: run scripts/web/build.sh first`);
    mkdirSync(shots, { recursive: true });
    server = await servePage(pageDir);
    phone = await launchPhone({ width: 390, height: 844, scale: 3 });
    page = await phone.context.newPage();
  });
  after(async () => {
    if (phone) await phone.close();
    if (server) await server.stop();
    writeFileSync(join(shots, "install-report.json"), JSON.stringify(report, null, 2) + "\n");
    if (Object.keys(report).length) console.log("install:", JSON.stringify(report));
  });

  it("serves a manifest that installs the game full screen in portrait, with its two icons", async () => {
    const res = await fetch(new URL("manifest.webmanifest", server.url));
    assert.equal(res.status, 200);
    assert.match(res.headers.get("content-type"), /^application\/manifest\+json/);
    const m = await res.json();
    assert.equal(m.name, "Tavlorin");
    assert.ok(m.short_name && m.short_name.length <= 12, `short name: ${m.short_name}`);
    assert.equal(m.display, "fullscreen");
    assert.equal(m.orientation, "portrait");
    assert.match(m.theme_color, /^#[0-9a-f]{6}$/i);
    assert.match(m.background_color, /^#[0-9a-f]{6}$/i);
    for (const size of [192, 512]) {
      const icon = m.icons.find((i) => i.sizes === `${size}x${size}`);
      assert.ok(icon, `no ${size} icon in the manifest`);
      const png = await fetch(new URL(icon.src, server.url));
      assert.equal(png.status, 200);
      const img = decodePng(Buffer.from(await png.arrayBuffer()));
      assert.deepEqual([img.width, img.height], [size, size], `icon ${icon.src}`);
      // Full bleed (a phone cuts its own shape): the corners are opaque night sky, not clear.
      assert.equal(img.channels === 4 ? img.data[3] : 255, 255, `icon ${icon.src} has a clear corner`);
    }
  });

  it("downloads a few megabytes before the menu on a first visit, its music only once the song is chosen", async () => {
    const before = server.bytesSent();
    await page.goto(server.url);
    await waitForRoom(page, "menu", { timeout: 60000 });
    const firstVisit = server.bytesSent() - before;
    report.first_visit_bytes_before_menu = firstVisit;
    const links = await page.evaluate(() => ({
      manifest: document.querySelector('link[rel="manifest"]').href,
      icon: document.querySelector('link[rel="icon"]').href,
      apple: document.querySelector('link[rel="apple-touch-icon"]').href,
      loading: window.tavlorin.loadingText,
      songs: performance.getEntriesByType("resource").filter((e) => /\/songs\//.test(e.name)).length,
    }));
    for (const href of [links.manifest, links.icon, links.apple])
      assert.equal((await fetch(href)).status, 200, `${href} is not served`);
    assert.match(links.loading, /^Loading the game: \d+\.\d MB of \d+\.\d MB$/, "the loading text shows no bytes of bytes");
    assert.equal(links.songs, 0, "a song's music came before the menu");
    // The songs' own sounds and the recording rooms' come later, when they are needed.
    assert.ok(firstVisit <= 3 * 1024 * 1024, `${firstVisit} bytes before the menu on a first visit`);
    await waitForGame(page, "window.tavlorin.serviceWorker === 'ready'", { timeout: 60000, what: "the service worker" });
    await waitForGame(page, "!!navigator.serviceWorker.controller", { timeout: 20000, what: "the page to be kept" });

    // MUSIC 1 chosen: its music comes now, while its loading screen shows.
    await page.goto(`${server.url}?autoplay=1&speed=8`);
    await waitForRoom(page, "menu", { timeout: 60000 });
    await tapInstance(page, "obj_mulai");
    await waitForRoom(page, "list_lagu", { timeout: 20000 });
    await tapInstance(page, "tombol_indonesia_pusaka");
    await waitForRoom(page, "room_indonesia_pusaka", { timeout: 20000 });
    const fetched = await waitForGame(page, "window.tavlorin.songFetches.length > 0 && window.tavlorin.songFetches[0]", {
      timeout: 60000,
      what: "MUSIC 1's music",
    });
    assert.equal(fetched.sound, "indonesia_pusaka");
    assert.equal(fetched.error, null);
    assert.ok(fetched.files.includes("indonesia_pusaka.ogg"), `fetched ${fetched.files}`);
    assert.ok(fetched.bytes > 100000, `MUSIC 1's music is ${fetched.bytes} bytes`);
    report.music1_fetch = fetched;
    // It plays with its music: the song's sound is heard from the page's file system.
    await waitForGame(page, "window.tavlorin.global('scorepusaka') > 0", { timeout: 120000, what: "the first hits" });
    assert.ok(await page.evaluate(() => Module.FS.analyzePath("/data/sounds/indonesia_pusaka.ogg").exists));
  });

  it("downloads little on a second visit", async () => {
    const before = server.bytesSent();
    await page.goto(server.url);
    await waitForRoom(page, "menu", { timeout: 60000 });
    const secondVisit = server.bytesSent() - before;
    report.second_visit_bytes_before_menu = secondVisit;
    assert.ok(secondVisit < 100 * 1024, `${secondVisit} bytes before the menu on a second visit`);
  });

  it("starts without a network from what the service worker kept, MUSIC 1's music too", async () => {
    await page.context().setOffline(true);
    try {
      await page.goto(`${server.url}?autoplay=1&speed=8`);
      await waitForRoom(page, "menu", { timeout: 60000 });
      assert.equal(await page.evaluate(() => navigator.onLine), false);
      await tapInstance(page, "obj_mulai");
      await waitForRoom(page, "list_lagu", { timeout: 20000 });
      await tapInstance(page, "tombol_indonesia_pusaka");
      await waitForRoom(page, "room_indonesia_pusaka", { timeout: 20000 });
      const fetched = await waitForGame(page, "window.tavlorin.songFetches[0]", { timeout: 60000, what: "MUSIC 1's music" });
      assert.equal(fetched.error, null, "the kept music could not be read offline");
      await page.screenshot({ path: join(shots, "offline-song-390x844.png") });
    } finally {
      await page.context().setOffline(false);
    }
  });
});
