// Titles beyond ASCII on the page: a song added through the page with a title in Latin-1, Latin
// Extended-A, Greek and Cyrillic letters and typeset punctuation is drawn in its letters (from the
// atlas the asset generator rasterised, fetched once a text needs it), never as '?'; a character
// beyond the atlas is a box. The game tells how it drew each character of every text of a frame.
// Run by scripts/web/test.sh.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchPhone, servePage, tapInstance, waitForFrames, waitForGame, waitForRoom } from "../../web/test/driver.mjs";

const pageDir = resolve(process.env.TAVLORIN_WEB_PAGE ?? "build/web/page");
const shots = resolve(process.env.TAVLORIN_WEB_SHOTS ?? join(pageDir, "..", "shots"));

const title = "Björk Ørsted — Καλημέρα Привет";
const artist = "Łukasz “Øyvind” 中";  // the last one is beyond the atlas: a box

function songFolder(dir) {
  mkdirSync(dir, { recursive: true });
  let chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
  for (let i = 0; i < 8; i++) chart += `  ${768 + i * 192} = N ${i % 5} 0\n`;
  chart += "}\n";
  writeFileSync(join(dir, "song.ini"), `[song]\nname = ${title}\nartist = ${artist}\nalbum = Café Müller\n`);
  writeFileSync(join(dir, "notes.chart"), chart);
}

// The drawn text that shows `text` (whole and maybe followed by more, or its start cut to fit and
// ended in "..."), with its looks.
function drawn(texts, text) {
  return texts.find((t) => t.text.startsWith(text) || (t.text.endsWith("...") && t.text.length > 8 && text.startsWith(t.text.slice(0, -3))));
}

describe("titles beyond ASCII on the page", { timeout: 10 * 60 * 1000 }, () => {
  let server, work;
  before(async () => {
    assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: run scripts/web/build.sh first`);
    mkdirSync(shots, { recursive: true });
    server = await servePage(pageDir);
    work = mkdtempSync(join(tmpdir(), "tavlorin-text-"));
  });
  after(async () => {
    if (server) await server.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it("draws an added song's title and artist in their letters, a box for what the atlas lacks, never '?'", async () => {
    const folder = join(work, "bjork");
    songFolder(folder);
    const phone = await launchPhone({ width: 390, height: 844, scale: 3 });
    try {
      const page = await phone.context.newPage();
      await page.goto(server.url);
      await waitForRoom(page, "menu", { timeout: 60000 });
      await tapInstance(page, "obj_mulai");
      await waitForRoom(page, "list_lagu", { timeout: 20000 });
      await waitForFrames(page, 3);
      const ascii = await page.evaluate(() => window.tavlorin.drawnTexts());
      assert.ok(ascii.some((t) => t.text === "MUSIC 1" && t.looks === "aaaaaaa"),
        `the list's own titles are not told as drawn: ${JSON.stringify(ascii)}`);
      assert.equal(await page.evaluate(() => window.tavlorin.fallbackGlyphs), "none", "the atlas came before any text needed it");

      await page.locator("#add-songs-input").setInputFiles(folder);
      await waitForGame(page, "!window.tavlorin.songsBusy && window.tavlorin.songsAdds.length >= 1", { timeout: 60000, what: "the song to be added" });
      assert.deepEqual(await page.evaluate(() => window.tavlorin.songs()), [title]);
      // Boxes while the atlas is fetched, then the letters.
      const texts = await waitForGame(
        page,
        `(() => { const t = window.tavlorin.drawnTexts();
                  const row = t.find((x) => x.text.startsWith("Bj"));
                  return row && !row.looks.includes("b") ? t : null; })()`,
        { timeout: 30000, what: "the title drawn without boxes" },
      );
      assert.equal(await page.evaluate(() => window.tavlorin.fallbackGlyphs), "here");
      const row = drawn(texts, title);
      assert.ok(row, `no title drawn among ${JSON.stringify(texts.map((t) => t.text))}`);
      assert.doesNotMatch(row.looks, /[?b-]/, `"${row.text}" drawn as ${row.looks}`);
      // Each character beyond ASCII from the atlas, each ASCII one from the font's own.
      const expected = [...row.text].map((c) => (c.codePointAt(0) < 128 ? "a" : "f")).join("");
      assert.equal(row.looks, expected, `"${row.text}"`);
      const by = drawn(texts, artist);
      assert.ok(by, `no artist drawn among ${JSON.stringify(texts.map((t) => t.text))}`);
      assert.equal(by.looks, [...by.text].map((c) => (c === "中" ? "b" : c.codePointAt(0) < 128 ? "a" : "f")).join(""),
        `"${by.text}": the atlas's letters drawn, a box for what it lacks`);
      await waitForFrames(page, 2);
      await page.screenshot({ path: join(shots, "list-title-beyond-ascii-390x844.png") });

      // The loading screen draws the title in the overlay's half-height font: from the atlas too.
      for (let i = 0; i < 6; i++) {
        await page.keyboard.press("ArrowDown");
        await waitForFrames(page, 2);
      }
      await page.keyboard.press("Enter");
      await waitForRoom(page, "room_lagu_impor", { timeout: 30000 });
      const loading = await waitForGame(
        page,
        `(() => { const t = window.tavlorin.drawnTexts(); return t.some((x) => x.text.startsWith("Bj")) ? t : null; })()`,
        { timeout: 20000, what: "the loading screen's title" },
      );
      const heading = drawn(loading, title);
      assert.ok(heading, `no title on the loading screen among ${JSON.stringify(loading.map((t) => t.text))}`);
      assert.doesNotMatch(heading.looks, /[?b-]/, `"${heading.text}" drawn as ${heading.looks}`);
      await page.screenshot({ path: join(shots, "loading-title-beyond-ascii-390x844.png") });
    } finally {
      await phone.close();
    }
  });
});
