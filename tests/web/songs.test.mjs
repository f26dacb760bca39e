// The player's own songs on the page: ADD SONGS on the song list takes a song folder (a folder
// where the browser allows it; several files or a .zip otherwise), the game lists it and plays it,
// it is still there after a reload, and it can be removed. Run by scripts/web/test.sh.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { deflateRawSync, crc32 } from "node:zlib";
import { launchPhone, servePage, tapInstance, waitForFrames, waitForGame, waitForRoom } from "../../web/test/driver.mjs";

const pageDir = resolve(process.env.TAVLORIN_WEB_PAGE ?? "build/web/page");
const shots = resolve(process.env.TAVLORIN_WEB_SHOTS ?? join(pageDir, "..", "shots"));

// A mono 16-bit WAV of a quiet tone, `seconds` long: audio the game's readers can time.
function toneWav(seconds, rate = 8000) {
  const frames = Math.round(seconds * rate);
  const b = Buffer.alloc(44 + frames * 2);
  b.write("RIFF", 0); b.writeUInt32LE(36 + frames * 2, 4); b.write("WAVE", 8);
  b.write("fmt ", 12); b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24); b.writeUInt32LE(rate * 2, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34);
  b.write("data", 36); b.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; i++) b.writeInt16LE(Math.round(2000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return b;
}

// A song folder's files: a title, eight notes across the lanes from the second second at 120 beats
// a minute (Expert and Easy), and its audio.
function songFiles(title) {
  let chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n";
  for (const level of ["ExpertSingle", "EasySingle"]) {
    chart += `[${level}]\n{\n`;
    for (let i = 0; i < 8; i++) chart += `  ${768 + i * 192} = N ${i % 5} 0\n`;
    chart += "}\n";
  }
  return {
    "song.ini": Buffer.from(`[song]\nname = ${title}\nartist = The Page\n`),
    "notes.chart": Buffer.from(chart),
    "song.wav": toneWav(8),
  };
}

// A .zip of the files (deflated), each under `folder/`.
function zipOf(files, folder) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const [name, data] of Object.entries(files)) {
    const path = Buffer.from(`${folder}/${name}`);
    const packed = deflateRawSync(data);
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(20, 4); local.writeUInt16LE(8, 8);
    local.writeUInt32LE(crc, 14); local.writeUInt32LE(packed.length, 18); local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(path.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(20, 4); central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10); central.writeUInt32LE(crc, 16); central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24); central.writeUInt16LE(path.length, 28); central.writeUInt32LE(offset, 42);
    locals.push(local, path, packed);
    centrals.push(central, path);
    offset += local.length + path.length + packed.length;
  }
  const dir = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(centrals.length / 2, 8); end.writeUInt16LE(centrals.length / 2, 10);
  end.writeUInt32LE(dir.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dir, end]);
}

async function openList(page, address) {
  await page.goto(address);
  await waitForRoom(page, "menu", { timeout: 60000 });
  await tapInstance(page, "obj_mulai");
  await waitForRoom(page, "list_lagu", { timeout: 20000 });
}

async function added(page, count) {
  return waitForGame(page, `!window.tavlorin.songsBusy && window.tavlorin.songsAdds.length >= ${count} && window.tavlorin.songsAdds[${count - 1}]`, {
    timeout: 60000,
    what: "the songs to be added",
  });
}

describe("the player's own songs on the page", { timeout: 15 * 60 * 1000 }, () => {
  let server, work;
  before(async () => {
    assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: run scripts/web/build.sh first`);
    mkdirSync(shots, { recursive: true });
    server = await servePage(pageDir);
    work = mkdtempSync(join(tmpdir(), "tavlorin-songs-"));
  });
  after(async () => {
    if (server) await server.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  for (const phoneSize of [{ width: 390, height: 844, scale: 3 }, { width: 360, height: 800, scale: 3 }]) {
    const size = `${phoneSize.width}x${phoneSize.height}`;
    it(`adds a song folder at ${size}, plays it to its results, keeps it through a reload, and removes it`, async () => {
      const title = `Night Drive ${phoneSize.width}`;
      const folder = join(work, `folder-${phoneSize.width}`, title);
      mkdirSync(folder, { recursive: true });
      for (const [name, data] of Object.entries(songFiles(title))) writeFileSync(join(folder, name), data);
      const phone = await launchPhone(phoneSize);
      try {
        const page = await phone.context.newPage();
        await openList(page, `${server.url}?autoplay=1&speed=8`);
        const button = page.locator("#add-songs");
        assert.ok(await button.isVisible(), "no ADD SONGS on the song list");
        const box = await button.boundingBox();
        assert.ok(box.height >= 44 && box.width >= 44, `ADD SONGS is ${box.width} x ${box.height} CSS px`);
        await page.screenshot({ path: join(shots, `list-add-songs-${size}.png`) });

        await page.locator("#add-songs-input").setInputFiles(folder);
        const result = await added(page, 1);
        assert.equal(result.error, null, `not added: ${result.error}`);
        assert.equal(result.kept, true, "the browser's database did not keep it");
        assert.deepEqual(await page.evaluate(() => window.tavlorin.songs()), [title]);
        await waitForGame(page, "window.tavlorin.dump().instances.some((i) => i.kind === 'daftar_impor')", {
          timeout: 20000,
          what: "the player's rows on the list",
        });
        await page.screenshot({ path: join(shots, `list-with-song-${size}.png`) });

        // Down to the first of the player's rows (the first key shows the selection on the first
        // song; five more reach it), then Enter on its PLAY.
        // Each key is let through a couple of the game's frames: keys pressed faster than the
        // page runs frames can meet the game as one.
        for (let i = 0; i < 6; i++) {
          await page.keyboard.press("ArrowDown");
          await waitForFrames(page, 2);
        }
        await page.keyboard.press("Enter");
        await waitForRoom(page, "room_lagu_impor", { timeout: 30000 });
        await waitForRoom(page, "berakhir_impor", { timeout: 5 * 60 * 1000 });
        assert.ok((await page.evaluate(() => window.tavlorin.global("scoreimpor"))) > 0, "autoplay scored nothing on the added song");

        // Still there after a reload: listed from the database's files.
        await openList(page, server.url);
        assert.deepEqual(await page.evaluate(() => window.tavlorin.songs()), [title]);
        assert.equal(await page.evaluate(() => window.tavlorin.database), "idb");

        // Removed from the panel: gone from the list, and still gone after a reload.
        await page.locator("#your-songs").click();
        await page.locator(`#songs-added button[aria-label="Remove ${title}"]`).click();
        await waitForGame(page, "window.tavlorin.songs().length === 0", { timeout: 20000, what: "the song to go" });
        await page.locator(`#songs-added button[aria-label="Remove ${title}"]`).waitFor({ state: "detached", timeout: 20000 });
        await page.evaluate(() => window.tavlorin.whenStored());
        await openList(page, server.url);
        assert.deepEqual(await page.evaluate(() => window.tavlorin.songs()), []);
      } finally {
        await phone.close();
      }
    });
  }

  it("takes a .zip or loose files where a folder cannot be chosen, and says why it refuses a bad one", async () => {
    const files = songFiles("Zip Road");
    const cases = [
      { what: "a .zip of a song folder", files: [{ name: "Zip Road.zip", buffer: zipOf(files, "Zip Road") }], titles: ["Zip Road"] },
      {
        what: "the folder's files chosen one by one",
        files: Object.entries(songFiles("Loose Ends")).map(([name, buffer]) => ({ name, buffer })),
        titles: ["Loose Ends", "Zip Road"],
      },
      { what: "a .zip that is not one", files: [{ name: "broken.zip", buffer: Buffer.from("not a zip at all") }],
        titles: ["Loose Ends", "Zip Road"], said: /^Not added: it is not a \.zip file/ },
    ];
    const phone = await launchPhone({ width: 390, height: 844, scale: 3 });
    try {
      const page = await phone.context.newPage();
      await openList(page, server.url);
      let n = 0;
      for (const c of cases) {
        await page.locator("#add-songs-files").setInputFiles(c.files.map((f) => ({ ...f, mimeType: "application/octet-stream" })));
        const result = await added(page, ++n);
        if (c.said) assert.match(await page.evaluate(() => window.tavlorin.songsStatus), c.said, c.what);
        else assert.equal(result.error, null, `${c.what}: ${result.error}`);
        assert.deepEqual((await page.evaluate(() => window.tavlorin.songs())).sort(), c.titles, c.what);
      }
    } finally {
      await phone.close();
    }
  });
});
