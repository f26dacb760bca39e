// Drives the web build in Debian's Chromium through playwright-core: a server for the page on
// 127.0.0.1, a phone-sized browser with touch, taps in the game's own 640 x 960 pixels, and
// waits on what the page's window.tavlorin object reports.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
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
  throw new Error("no Chromium on PATH: install Debian's chromium package (scripts/web/setup.sh)");
}

// Serves `dir` on 127.0.0.1 at a free port; resolves to { url, stop() }.
export function servePage(dir) {
  return new Promise((resolvePromise, reject) => {
    const server = spawn("python3", [join(repoRoot, "scripts/web/serve.py"), dir, "0", "127.0.0.1", "-q"], {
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
            if (server.exitCode !== null) return done();
            server.once("exit", () => done());
            server.kill("SIGTERM");
          }),
      });
    });
  });
}

// A phone: 640 x 960 CSS pixels, touch, a mobile viewport, a fresh profile each time.
export async function launchPhone() {
  const profile = mkdtempSync(join(tmpdir(), "tavlorin-chromium-"));
  const isRoot = typeof process.getuid === "function" && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    // The sandbox needs a normal user; as root Chromium refuses to start with it.
    chromiumSandbox: !isRoot,
    viewport: { width: 640, height: 960 },
    screen: { width: 640, height: 960 },
    deviceScaleFactor: 1,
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
      // Sound plays only after a touch on a real phone; here the first touch comes from the test.
      "--autoplay-policy=no-user-gesture-required",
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
  for (;;) {
    const state = await page.evaluate(() => {
      const t = window.tavlorin;
      if (!t) return { ready: false };
      return { ready: true, failed: t.failed, ended: t.ended, started: t.started, room: t.room() };
    });
    if (state.failed) throw new Error(`the page reports a failure: ${state.failed}`);
    if (state.ready) {
      const value = await page.evaluate(predicate);
      if (value) return value;
    }
    if (Date.now() - started > timeout) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what} (room: ${state.room ?? "none"})`);
    }
    await page.waitForTimeout(100);
  }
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
  const [vx, vy] = dump.view;
  const [l, t, r, b] = inst.bbox ?? [inst.x, inst.y, inst.x, inst.y];
  return { x: (l + r) / 2 - vx, y: (t + b) / 2 - vy };
}

export async function tapInstance(page, kind) {
  const p = await instanceOnDisplay(page, kind);
  await tapDisplay(page, p.x, p.y);
  return p;
}
