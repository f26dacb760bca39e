// The page's service worker: it keeps the page's files for starts without a network. Its cache is
// named by the build (scripts/web/build.sh writes BUILD below), so that a new build, seen when
// this file changes, fetches its own files and the older build's are removed once it has taken
// over; the page that is running keeps the files it started with until its next start.
"use strict";
const BUILD = "dev";
const CACHE = "tavlorin-" + BUILD;
// The files every start needs; the versioned ones carry the build in their address, as the page
// asks for them.
const START_FILES = [
  "./",
  "manifest.webmanifest",
  "icon-192.png",
  "icon-512.png",
  "index.data?v=" + BUILD,
];
// Each build's own files: the one without threads, and the threaded one (its sound mixed off the
// page's main thread) that a start on a cross-origin isolated page loads instead. The page has
// just loaded one of them, and only that one is kept at once (from the browser's cache, without
// the network); the other is kept when a start first loads it. A start without a network that
// finds its build missing starts the other (index.html).
const BUILD_FILES = ["index.js", "index.wasm", "index-mt.js", "index-mt.wasm", "index-mt.worker.js"]
  .map((name) => name + "?v=" + BUILD);

// The threaded build shares its memory with its workers only on a cross-origin isolated page: a
// host that cannot send the headers for that gets them from here, on every answer this worker
// gives (from the network or the cache), so that every start after the first is isolated.
const ISOLATION = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
  "Cross-Origin-Resource-Policy": "same-origin",
};
function isolated(response) {
  if (!response || response.type === "opaque" || response.type === "error" || response.headers.get("Cross-Origin-Embedder-Policy") ||
      [101, 204, 205, 304].includes(response.status)) {
    return response;
  }
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) headers.set(name, value);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    // From the browser's cache where the page has just loaded them: a first visit downloads the
    // build once, not a second time for the worker.
    caches.open(CACHE).then((cache) => cache.addAll(START_FILES).then(() => Promise.all(BUILD_FILES.map((name) =>
      fetch(name, { cache: "only-if-cached", mode: "same-origin" })
        .then((response) => (response.ok ? cache.put(name, response) : null), () => null)))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("tavlorin-") && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// The page itself from the network when there is one (a new build shows at the next start), from
// the cache when not; every other file of the page from the cache first, and kept there once
// fetched (a song's sounds, fetched when it is first chosen, then play offline too).
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    event.respondWith(
      fetch(request)
        .then((response) => {
          if (response.ok) {
            const copy = response.clone();
            caches.open(CACHE).then((cache) => cache.put("./", copy));
          }
          return response;
        })
        .catch(() => caches.open(CACHE).then((cache) => cache.match("./")).then((r) => r || Response.error()))
        .then(isolated),
    );
    return;
  }
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(request).then((hit) => {
        if (hit) return hit;
        return fetch(request).then((response) => {
          if (response.ok && response.status === 200) cache.put(request, response.clone());
          return response;
        });
      }),
    ).then(isolated),
  );
});
