// The page's sound output during a song, on each of its paths: mixed on SDL's own audio thread
// into the ring an AudioWorklet plays (the threaded build, on the cross-origin isolated page the
// server makes), and without threads (?threads=0, or a browser without AudioWorklet) through the
// ScriptProcessorNode or (?sound=worklet) an AudioWorklet fed from the main thread. Each run says
// its path once, plays the song's music out, and is measured over 20 s of the song played by
// autoplay at its own speed: the worklets' underruns, the main thread's callback intervals (and
// the time it left the ScriptProcessorNode without a fresh buffer), the intervals of the audio
// thread's writes into the ring. The figures go to sound-report.json with the machine's load.
// Run by scripts/web/test.sh.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { join, resolve } from "node:path";
import { launchPhone, servePage, tapInstance, waitForFrames, waitForGame, waitForRoom } from "../../web/test/driver.mjs";

const pageDir = resolve(process.env.TAVLORIN_WEB_PAGE ?? "build/web/page");
const shots = resolve(process.env.TAVLORIN_WEB_SHOTS ?? join(pageDir, "..", "shots"));
const measuredFrames = 600;  // logic frames: 20 s of the song

const cases = [
  { name: "an AudioWorklet mixed on its own thread by default", query: "", path: "thread" },
  { name: "the ScriptProcessorNode without threads", query: "&threads=0", path: "script", reason: /threads=0/ },
  { name: "an AudioWorklet fed from the main thread when asked for", query: "&threads=0&sound=worklet", path: "worklet" },
  {
    name: "the ScriptProcessorNode in a browser without AudioWorklet",
    query: "&sound=worklet",
    path: "script",
    reason: /no AudioWorklet/,
    init: () => { delete window.AudioWorkletNode; },
  },
];

function spread(values) {
  if (values.length === 0) return { count: 0 };
  const v = values.slice().sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return { count: v.length, median: at(0.5), p99: at(0.99), max: v[v.length - 1] };
}
const round = (x) => Math.round(x * 100) / 100;

describe("the sound's path during a song", { timeout: 10 * 60 * 1000 }, () => {
  let server;
  const report = { cpus: cpus().length, runs: [] };
  before(async () => {
    assert.ok(existsSync(join(pageDir, "index.html")), `no page at ${pageDir}: run scripts/web/build.sh first`);
    mkdirSync(shots, { recursive: true });
    server = await servePage(pageDir);
  });
  after(async () => {
    if (server) await server.stop();
    writeFileSync(join(shots, "sound-report.json"), JSON.stringify(report, null, 2) + "\n");
  });

  for (const c of cases) {
    it(`plays through ${c.name}`, async () => {
      const phone = await launchPhone({ width: 390, height: 844, scale: 3 });
      try {
        const page = await phone.context.newPage();
        if (c.init) await page.addInitScript(c.init);
        const said = [];
        page.on("console", (m) => { if (/sound plays through/.test(m.text())) said.push(m.text()); });
        await page.goto(`${server.url}?autoplay=1${c.query}`);
        await waitForRoom(page, "menu", { timeout: 60000 });
        // The first touch starts the sound (a phone's browser starts it only then).
        await tapInstance(page, "obj_mulai");
        await waitForRoom(page, "list_lagu", { timeout: 20000 });
        const chosen = await waitForGame(page, `(() => { const s = window.tavlorin.sound;
            return s.path !== "none" && (s.callbacks > 0 || (s.worklet && s.worklet.quanta > 0)) && s; })()`,
          { timeout: 20000, what: "the sound to start" });
        assert.equal(chosen.path, c.path, `the sound plays through ${chosen.path} (${chosen.reason})`);
        if (c.reason) assert.match(chosen.reason, c.reason);
        await tapInstance(page, "tombol_indonesia_pusaka");
        await waitForRoom(page, "room_indonesia_pusaka", { timeout: 20000 });
        await waitForGame(page, "window.tavlorin.global('scorepusaka') > 0", { timeout: 120000, what: "the first hits" });

        const snap = () => page.evaluate(() => ({ s: window.tavlorin.sound, now: performance.now(),
                                                  audio: Module.SDL2.audioContext.currentTime }));
        const a = await snap();
        const load = loadavg()[0];
        await waitForFrames(page, measuredFrames, { timeout: 120000 });
        const b = await snap();
        const times = b.s.times.filter((t) => t > a.now);
        const intervals = times.slice(1).map((t, i) => t - times[i]);
        const blockMs = (1000 * b.s.block) / b.s.rate;
        const audioSeconds = b.audio - a.audio;
        const run = {
          path: b.s.path, reason: b.s.reason, rate: b.s.rate, block: b.s.block, block_ms: round(blockMs),
          seconds: round((b.now - a.now) / 1000), audio_seconds: round(audioSeconds), load_1min: load,
          callbacks: times.length,
          // Time the mixer left its output without a fresh buffer, beyond the two buffers the output
          // holds: on the worklet a bound for what it counts as missing; on the ScriptProcessorNode,
          // which cannot tell, the time its output played stale buffers.
          gaps_beyond_two_buffers_ms: round(intervals.reduce((n, i) => n + Math.max(0, i - 2 * blockMs), 0)),
          intervals_ms: Object.fromEntries(Object.entries(spread(intervals)).map(([k, v]) => [k, round(v)])),
        };
        if (b.s.path === "script") {
          run.late = b.s.late - a.s.late;
          assert.equal(b.s.worklet, null, "a worklet was made on the ScriptProcessorNode's path");
        } else {
          const w = b.s.worklet, v = a.s.worklet;
          const quanta = w.quanta - v.quanta, missing = w.missingFrames - v.missingFrames;
          run.quanta = quanta;
          run.underruns = w.underruns - v.underruns;
          run.missing_ms = round((1000 * missing) / b.s.rate);
          // Every frame played came from a buffer the mixer gave it, and every buffer is played:
          // what the worklet took, less what it played, is what its queue of two buffers holds.
          const taken = b.s.path === "thread" ? (w.written - v.written) >>> 0 : (w.buffers - v.buffers) * b.s.block;
          const played = quanta * 128 - missing;
          assert.ok(Math.abs(taken - played) <= 2 * b.s.block, `the worklet took ${taken} frames and played ${played}`);
          assert.ok(w.peak > 0.01, `the song's music did not reach the output (peak ${w.peak})`);
          run.mixed_seconds = round(taken / b.s.rate);
          if (b.s.path === "thread") {
            // The audio thread's writes into the ring, their intervals on the audio clock (quanta).
            const gaps = w.gaps.map((n, q) => n - v.gaps[q]);
            const quantumMs = (1000 * 128) / b.s.rate;
            const at = (share) => {
              let seen = 0;
              const total = gaps.reduce((n, g) => n + g, 0);
              for (let q = 0; q < gaps.length; q++) if ((seen += gaps[q]) >= share * total) return q;
              return gaps.length - 1;
            };
            const longest = gaps.reduce((m, g, q) => (g > 0 ? q : m), 0);
            run.write_intervals_ms = { count: gaps.reduce((n, g) => n + g, 0), median: round(at(0.5) * quantumMs),
                                       p99: round(at(0.99) * quantumMs), max: round(longest * quantumMs),
                                       max_is_at_least: longest === 16 };
            assert.ok(run.write_intervals_ms.count > 0, "the audio thread wrote nothing into the ring");
          }
        }
        // The mixer is asked at the sound's own rate, a buffer for each buffer's time played (on a
        // worklet less what it had to leave silent): not twice over, nor behind.
        const mixedSeconds = run.mixed_seconds ?? (times.length * b.s.block) / b.s.rate;
        const dueSeconds = audioSeconds - (run.missing_ms ?? 0) / 1000;
        assert.ok(Math.abs(mixedSeconds - dueSeconds) < 0.05 * audioSeconds + 0.1,
          `${mixedSeconds.toFixed(2)} s mixed for ${dueSeconds.toFixed(2)} s of sound played`);
        if (b.s.path === "worklet") {
          assert.ok(Math.abs((times.length * b.s.block) / b.s.rate - mixedSeconds) < 0.1,
            `${times.length} callbacks for the ${mixedSeconds} s the worklet took`);
        }
        assert.ok(audioSeconds > 5, `the sound's clock ran ${audioSeconds} s`);
        assert.equal(said.length, 1, `the console told the path ${said.length} times: ${said.join(" / ")}`);
        report.runs.push({ case: c.name, ...run });
      } finally {
        await phone.close();
      }
    });
  }

  // A start keeps the build it loaded, not the other: a later start without a network that finds
  // the threaded build missing starts the one without threads.
  it("keeps the build a start loaded, and starts the other without a network when its own is missing", async () => {
    // A server of its own, stopped for the start without a network (the browser's offline mode
    // does not reach the service worker's own fetches).
    const own = await servePage(pageDir);
    const phone = await launchPhone({ width: 390, height: 844, scale: 3 });
    try {
      const page = await phone.context.newPage();
      await page.goto(`${own.url}?threads=0`);
      await waitForRoom(page, "menu", { timeout: 60000 });
      await waitForGame(page, "window.tavlorin.serviceWorker === 'ready'", { timeout: 60000, what: "the service worker" });
      await waitForGame(page, "!!navigator.serviceWorker.controller", { timeout: 20000, what: "the page to be kept" });
      const kept = await page.evaluate(async () => {
        const cache = await caches.open("tavlorin-" + window.tavlorin.build);
        return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).filter((n) => /^index/.test(n)).sort();
      });
      assert.deepEqual(kept, ["index.data", "index.js", "index.wasm"]);
      await own.stop();
      await page.goto(own.url);
      await waitForRoom(page, "menu", { timeout: 60000 });
      const started = await page.evaluate(() => ({ threads: Module.tavlorinThreads, why: Module.tavlorinNoThreads,
                                                   isolated: window.crossOriginIsolated }));
      assert.deepEqual(started, { threads: false, why: "no threaded build here", isolated: true });
    } finally {
      await phone.close();
      await own.stop();
    }
  });

  // A host that cannot send the isolation headers: the first start plays without threads; the
  // service worker adds the headers to what it answers, so the next start has them.
  it("plays through the threads from the second start on a host without the isolation headers", async () => {
    const own = await servePage(pageDir, { isolation: false });
    const phone = await launchPhone({ width: 390, height: 844, scale: 3 });
    const start = async (page) => {
      await page.goto(own.url);
      await waitForRoom(page, "menu", { timeout: 60000 });
      return page.evaluate(() => ({ isolated: window.crossOriginIsolated, threads: Module.tavlorinThreads,
                                    why: Module.tavlorinNoThreads }));
    };
    try {
      const page = await phone.context.newPage();
      assert.deepEqual(await start(page), { isolated: false, threads: false, why: "the page is not cross-origin isolated" });
      await waitForGame(page, "window.tavlorin.serviceWorker === 'ready'", { timeout: 60000, what: "the service worker" });
      await waitForGame(page, "!!navigator.serviceWorker.controller", { timeout: 20000, what: "the page to be kept" });
      assert.deepEqual(await start(page), { isolated: true, threads: true, why: "" });
      await tapInstance(page, "obj_mulai");
      const sound = await waitForGame(page, "window.tavlorin.sound.worklet && window.tavlorin.sound.worklet.quanta > 0 && window.tavlorin.sound",
        { timeout: 20000, what: "the sound to start" });
      assert.equal(sound.path, "thread");
    } finally {
      await phone.close();
      await own.stop();
    }
  });
});
