// The page's sound output through AudioWorklet processors, run on the browser's audio thread.
//
// tavlorin-ring, in the threaded build: SDL's audio thread mixes into a ring in the module's shared
// memory (scripts/web/sdl2-audio-thread.patch: interleaved float frames, and two counters, the
// frames written and the frames read, wrapping at 2^32); the processor plays each quantum from it,
// counts the frames read and wakes the thread, which mixes the next buffer as soon as a whole
// buffer's room is free. The ring holds two of the mixer's buffers, as the ScriptProcessorNode's
// double buffer did; the mixing no longer waits on the page's main thread.
//
// tavlorin-output, without threads (?sound=worklet): it plays the buffers the game's mixer hands
// it (web/pre.js feeds it, one buffer for each it asks for). It keeps no more sound ahead than the old ScriptProcessorNode did, two of the mixer's
// buffers, and asks for the next one as soon as a whole buffer's room is free, so the mixer has a
// buffer's time to answer, as before; unlike the ScriptProcessorNode it tells every quantum it had
// to leave (partly) silent because the next buffer had not come.
//
// This function is never called on the page: pre.js hands its text to audioWorklet.addModule,
// so the worklet needs no file of its own (nor a cache entry for offline starts).
Module.tavlorinSoundWorklet = function () {
  "use strict";
  class TavlorinOutput extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const o = options.processorOptions;
      this.block = o.block;
      this.channels = o.channels;
      this.capacity = 2 * o.block;
      this.ring = [];
      for (let c = 0; c < this.channels; c++) this.ring.push(new Float32Array(this.capacity));
      this.read = 0;  // the ring's next frame to play
      this.fill = 0;  // frames in the ring
      this.asked = 0;  // buffers asked for and not yet come
      this.playing = false;  // from the first buffer on; an empty ring before it is no underrun
      this.stopped = false;
      // What the page reads (window.tavlorin.sound): quanta played since the first buffer, those
      // the ring could not fill, the frames missing from them, buffers taken, the loudest sample.
      this.stats = { quanta: 0, underruns: 0, missingFrames: 0, buffers: 0, peak: 0 };
      this.sinceReport = 0;
      this.port.onmessage = (e) => this.take(e.data);
      this.ask();
    }

    take(data) {
      if (data.stop) {
        this.stopped = true;
        this.report();
        return;
      }
      const planes = data.planes;
      if (this.asked > 0) this.asked--;
      const frames = planes[0].length;
      if (frames > this.capacity - this.fill) return;  // cannot happen: one buffer is asked per free room
      let at = (this.read + this.fill) % this.capacity;
      for (let i = 0; i < frames; i++) {
        for (let c = 0; c < this.channels; c++) this.ring[c][at] = planes[Math.min(c, planes.length - 1)][i];
        at = at + 1 === this.capacity ? 0 : at + 1;
      }
      this.fill += frames;
      this.playing = true;
      this.stats.buffers++;
    }

    ask() {
      if (this.stopped) return;
      let want = 0;
      while (this.fill + (this.asked + 1) * this.block <= this.capacity) {
        this.asked++;
        want++;
      }
      if (want) this.port.postMessage({ need: want });
    }

    report() {
      this.sinceReport = 0;
      this.port.postMessage({ stats: Object.assign({}, this.stats) });
    }

    process(inputs, outputs) {
      const out = outputs[0];
      const frames = out[0].length;
      const have = Math.min(frames, this.fill);
      let peak = this.stats.peak;
      for (let c = 0; c < out.length; c++) {
        const ring = this.ring[Math.min(c, this.channels - 1)];
        const dest = out[c];
        let at = this.read;
        for (let i = 0; i < have; i++) {
          const v = ring[at];
          dest[i] = v;
          if (v > peak) peak = v; else if (-v > peak) peak = -v;
          at = at + 1 === this.capacity ? 0 : at + 1;
        }
        dest.fill(0, have);
      }
      this.stats.peak = peak;
      this.read = (this.read + have) % this.capacity;
      this.fill -= have;
      if (this.playing && !this.stopped) {
        this.stats.quanta++;
        if (have < frames) {
          this.stats.underruns++;
          this.stats.missingFrames += frames - have;
        }
        if (++this.sinceReport >= 64) this.report();
      }
      this.ask();
      return !this.stopped;
    }
  }
  registerProcessor("tavlorin-output", TavlorinOutput);

  const WRITTEN = 0, READ = 1;
  class TavlorinRing extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const o = options.processorOptions;
      this.capacity = o.capacity;
      this.channels = o.channels;
      this.block = o.block;
      this.ring = new Float32Array(o.memory, o.ring, o.capacity * o.channels);
      this.counters = new Int32Array(o.memory, o.counters, 2);
      this.playing = false;
      this.stopped = false;
      // gaps[n]: how often the thread's next write came n quanta after its last (n up to 16, the
      // last counting everything longer): the mixing's intervals on the audio clock.
      this.stats = { quanta: 0, underruns: 0, missingFrames: 0, written: 0, read: 0, peak: 0,
                     gaps: new Array(17).fill(0) };
      this.lastWritten = 0;
      this.sinceWrite = 0;
      this.sinceReport = 0;
      this.port.onmessage = (e) => { if (e.data.stop) this.stopped = true; };
    }

    process(inputs, outputs) {
      if (this.stopped) return false;
      const out = outputs[0];
      const frames = out[0].length;
      const written = Atomics.load(this.counters, WRITTEN);
      const read = Atomics.load(this.counters, READ);
      const fill = (written - read) | 0;
      const have = Math.max(0, Math.min(frames, fill));
      const mask = this.capacity - 1;
      let peak = this.stats.peak;
      for (let c = 0; c < out.length; c++) {
        const dest = out[c];
        const from = Math.min(c, this.channels - 1);
        for (let i = 0; i < have; i++) {
          const v = this.ring[((read + i) & mask) * this.channels + from];
          dest[i] = v;
          if (v > peak) peak = v; else if (-v > peak) peak = -v;
        }
        dest.fill(0, have);
      }
      this.stats.peak = peak;
      if (have > 0) {
        Atomics.store(this.counters, READ, (read + have) | 0);
        Atomics.notify(this.counters, READ);
      }
      if (written !== 0) this.playing = true;
      if (this.playing) {
        this.stats.quanta++;
        if (have < frames) {
          this.stats.underruns++;
          this.stats.missingFrames += frames - have;
        }
        if (written !== this.lastWritten) {
          this.stats.gaps[Math.min(16, this.sinceWrite)]++;
          this.lastWritten = written;
          this.sinceWrite = 0;
        }
        this.sinceWrite++;
        this.stats.written = written >>> 0;
        this.stats.read = (read + have) >>> 0;
        if (++this.sinceReport >= 64) {
          this.sinceReport = 0;
          this.port.postMessage({ stats: Object.assign({}, this.stats, { gaps: this.stats.gaps.slice() }) });
        }
      }
      return true;
    }
  }
  registerProcessor("tavlorin-ring", TavlorinRing);
};
