// Drives the web build in Debian's Chromium through playwright-core: a server for the page on
// 127.0.0.1, a phone-sized browser with touch, taps in the game's own 640 x 960 pixels, and
// waits on what the page's window.tavlorin object reports.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { inflateSync } from "node:zlib";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, "..", "..");

// The Chromium on PATH (Debian's package installs /usr/bin/chromium).
export function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      const path = execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
      if (path) return path;
    } catch {
      // not this one
    }
  }
  throw new Error("no Chromium on PATH: install Debian's chromium package (scripts/web/driver.sh)");
}

// Serves `dir` on 127.0.0.1 at a free port (`isolation: false`: as a host that cannot send the
// cross-origin isolation headers); resolves to { url, stop(), bytesSent() }: the
// server is reached through a small relay that counts every byte it sends the browser (headers
// included), which is what a phone's network would carry.
export async function servePage(dir, { isolation = true } = {}) {
  const inner = await startServer(dir, isolation);
  const target = new URL(inner.url);
  let sent = 0;
  const sockets = new Set();
  const relay = createServer((client) => {
    const upstream = connect(Number(target.port), target.hostname);
    sockets.add(client).add(upstream);
    for (const s of [client, upstream]) s.on("close", () => sockets.delete(s)).on("error", () => s.destroy());
    upstream.on("data", (chunk) => { sent += chunk.length; });
    client.pipe(upstream);
    upstream.pipe(client);
  });
  await new Promise((done) => relay.listen(0, "127.0.0.1", done));
  return {
    url: `http://127.0.0.1:${relay.address().port}/`,
    bytesSent: () => sent,
    stop: async () => {
      for (const s of sockets) s.destroy();
      await new Promise((done) => relay.close(() => done()));
      await inner.stop();
    },
  };
}

function startServer(dir, isolation) {
  return new Promise((resolvePromise, reject) => {
    const args = [join(repoRoot, "scripts/web/serve.py"), dir, "0", "127.0.0.1", "-q", ...(isolation ? [] : ["--no-isolation"])];
    const server = spawn("python3", args, {
      stdio: ["ignore", "pipe", "inherit"],
    });
    let seen = "";
    const timer = setTimeout(() => {
      server.kill();
      reject(new Error("the page server did not start within 20 s"));
    }, 20000);
    server.on("error", (e) => {
      clearTimeout(timer);
      reject(e);
    });
    server.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the page server ended (${code}) before serving`));
    });
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = /serving (http:\/\/\S+)/.exec(seen);
      if (!m) return;
      clearTimeout(timer);
      server.removeAllListeners("exit");
      resolvePromise({
        url: m[1],
        stop: () =>
          new Promise((done) => {
            if (server.exitCode !== null || server.signalCode !== null) return done();  // stopped already
            server.once("exit", () => done());
            server.kill("SIGTERM");
          }),
      });
    });
  });
}

// A phone: 640 x 960 CSS pixels by default, touch, a mobile viewport, a fresh profile each time.
export async function launchPhone({ width = 640, height = 960, scale = 1 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "tavlorin-chromium-"));
  const isRoot = typeof process.getuid === "function" && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    // The sandbox needs a normal user; as root Chromium refuses to start with it.
    chromiumSandbox: !isRoot,
    viewport: { width, height },
    screen: { width, height },
    deviceScaleFactor: scale,
    isMobile: true,
    hasTouch: true,
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // WebGL 2 without a GPU: Chromium's software GL.
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
    ],
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Collects the page's console errors and uncaught exceptions, for the test's messages.
export function watchConsole(page) {
  const lines = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") lines.push(`${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => lines.push(`pageerror: ${e.message}`));
  return lines;
}

// Waits until fn(page's window.tavlorin) is truthy (polled in the page); returns its value.
export async function waitForGame(page, predicate, { timeout = 60000, what = "the game" } = {}) {
  const started = Date.now();
  // A page that is (re)loading has no context to ask: ask again once it has.
  const ask = async (fn) => {
    try {
      return await page.evaluate(fn);
    } catch (e) {
      if (/context was destroyed|navigat/i.test(String(e.message))) return undefined;
      throw e;
    }
  };
  for (;;) {
    const state = (await ask(() => {
      const t = window.tavlorin;
      if (!t) return { ready: false };
      return { ready: true, failed: t.failed, ended: t.ended, started: t.started, room: t.room() };
    })) ?? { ready: false };
    if (state.failed) throw new Error(`the page reports a failure: ${state.failed}`);
    if (state.ready) {
      const value = await ask(predicate);
      if (value) return value;
    }
    if (Date.now() - started > timeout) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what} (room: ${state.room ?? "none"})`);
    }
    await page.waitForTimeout(100);
  }
}

// Waits until the game has run `frames` more logic frames: what an animation, a press or a
// settling screen needs, told by the game's own frame counter rather than by the clock.
export async function waitForFrames(page, frames, options = {}) {
  const start = await page.evaluate(() => window.tavlorin.frame());
  return waitForGame(page, `window.tavlorin.frame() >= ${start + frames}`, { what: `${frames} frames`, ...options });
}

export function waitForRoom(page, room, options = {}) {
  return waitForGame(page, `window.tavlorin.started && window.tavlorin.room() === ${JSON.stringify(room)}`, {
    what: `room ${room}`,
    ...options,
  });
}

// The game's display pixel (640 x 960) as a point of the page, through the letterbox.
export async function displayToPage(page, x, y) {
  const box = await page.locator("#canvas").boundingBox();
  if (!box) throw new Error("the page has no canvas");
  return { x: box.x + (x * box.width) / 640, y: box.y + (y * box.height) / 960 };
}

// A finger's tap on the game's display pixel (x, y).
export async function tapDisplay(page, x, y) {
  const p = await displayToPage(page, x, y);
  await page.touchscreen.tap(p.x, p.y);
}

// The centre of the first instance of `kind` on the display, from the game's own dump.
export async function instanceOnDisplay(page, kind) {
  const dump = await page.evaluate(() => window.tavlorin.dump());
  const inst = dump.instances.find((i) => i.kind === kind && i.visible !== false);
  if (!inst) throw new Error(`no ${kind} in room ${dump.room}`);
  // The view [x, y, width, height] is the part of the room that fills the 640 x 960 display.
  const [vx, vy, vw, vh] = dump.view;
  const [l, t, r, b] = inst.bbox ?? [inst.x, inst.y, inst.x, inst.y];
  return { x: (((l + r) / 2 - vx) * 640) / vw, y: (((t + b) / 2 - vy) * 960) / vh };
}

export async function tapInstance(page, kind) {
  const p = await instanceOnDisplay(page, kind);
  await tapDisplay(page, p.x, p.y);
  return p;
}

// The pixels of an 8-bit, non-interlaced RGB or RGBA PNG (what Chromium's screenshots are):
// { width, height, channels, data }.
export function decodePng(buffer) {
  const signature = "89504e470d0a1a0a";
  if (buffer.subarray(0, 8).toString("hex") !== signature) throw new Error("not a PNG");
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at < buffer.length; ) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString("latin1", at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0)
        throw new Error(`a PNG this reader does not take (depth ${depth}, colour ${colour}, interlace ${interlace})`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      idat.push(body);
    } else if (type === "IEND") {
      break;
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const data = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? data[y * stride + x - channels] : 0;
      const b = y > 0 ? data[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? data[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      data[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, data };
}

// How many distinct colours (5 bits a channel) the canvas shows on the screen: a blank or failed
// WebGL canvas shows one or two, a drawn game screen hundreds.
export async function canvasColours(page) {
  const png = decodePng(await page.locator("#canvas").screenshot());
  const seen = new Set();
  for (let i = 0; i < png.data.length; i += png.channels)
    seen.add(((png.data[i] >> 3) << 10) | ((png.data[i + 1] >> 3) << 5) | (png.data[i + 2] >> 3));
  return seen.size;
}
