#!/usr/bin/env python3
"""Serves the web build's page over HTTP: only the page's own files (index.html, index.js,
index.wasm, index.data, the threaded build's index-mt.js, index-mt.wasm and index-mt.worker.js,
the service worker sw.js, manifest.webmanifest, the icons, the songs' music in songs/ and the
atlas of the letters beyond the game's fonts in fonts/); anything
else in the folder, such as the build's CMakeCache.txt or its libraries, answers 404.

A file with a precompressed NAME.gz beside it (scripts/web/build.sh makes them) is sent as that,
gzip-encoded, to a browser that takes gzip. The build's versioned files (index.js, index.wasm,
index.data and the songs asked for with ?v=BUILD, as the page asks for them) may be kept by the browser for a
year; everything else is checked again at each start (no-cache: a 304 when it has not changed).
Every answer makes the page cross-origin isolated (Cross-Origin-Opener-Policy: same-origin,
Cross-Origin-Embedder-Policy: require-corp), which the threaded build needs to share its memory
with its workers.

Usage: serve.py DIR [PORT] [ADDRESS] [--no-isolation]   (default port 8080 on 127.0.0.1; port 0
picks a free one and prints it as "serving http://ADDRESS:PORT/" before anything else).
--no-isolation answers without the isolation headers, as a host that cannot send them does (the
page's service worker then adds them to what it answers)."""
import email.utils
import functools
import http.server
import os
import re
import sys
import urllib.parse

# The page is built into the same folder as its build system's files, so the server names what it
# serves rather than hiding what it does not.
PAGE_FILES = {"index.html", "index.js", "index.wasm", "index.data", "sw.js", "manifest.webmanifest",
              "icon-192.png", "icon-512.png", "index-mt.js", "index-mt.wasm", "index-mt.worker.js"}
# Named by the build in their address (?v=BUILD): a new build asks for other addresses.
VERSIONED_FILES = {"index.js", "index.wasm", "index.data", "index-mt.js", "index-mt.wasm", "index-mt.worker.js"}
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".webmanifest": "application/manifest+json",
         ".png": "image/png", ".ogg": "audio/ogg", ".wav": "audio/wav", ".txt": "text/plain; charset=utf-8"}
YEAR_SECONDS = 365 * 24 * 3600


# A song's sounds, fetched when the song is first chosen (and the recording rooms'): songs/NAME.ogg;
# and the atlas of the letters beyond the game's fonts, fetched when a text first needs it.
SONG_FILE = re.compile(r"songs/[a-z0-9_]+\.(ogg|wav)|fonts/fallback\.(txt|png)")


def page_file(request_path):
    """The page file a request path names, or None for anything that is not one of them."""
    path = urllib.parse.unquote(request_path.split("?", 1)[0].split("#", 1)[0])
    if path == "/":
        return "index.html"
    name = path[1:] if path.startswith("/") else None
    if name is not None and SONG_FILE.fullmatch(name):
        return name
    return name if name in PAGE_FILES else None


def is_versioned(request_path, name):
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(request_path).query)
    return (name in VERSIONED_FILES or SONG_FILE.fullmatch(name) is not None) and bool(query.get("v", [""])[0])


def takes_gzip(accept_encoding):
    for part in (accept_encoding or "").split(","):
        coding, _, params = part.strip().partition(";")
        if coding.strip().lower() == "gzip":
            return params.strip().replace(" ", "") not in ("q=0", "q=0.0", "q=0.00", "q=0.000")
    return False


class Handler(http.server.BaseHTTPRequestHandler):
    folder = "."
    isolation = True

    def do_HEAD(self):
        self.answer(send_body=False)

    def do_GET(self):
        self.answer(send_body=True)

    def answer(self, send_body):
        name = page_file(self.path)
        if name is None:
            self.send_error(404, "Not a file of the page")
            return
        path = os.path.join(self.folder, name)
        gz = path + ".gz"
        encoded = (takes_gzip(self.headers.get("Accept-Encoding")) and os.path.isfile(gz)
                   and os.path.isfile(path) and os.path.getmtime(gz) >= os.path.getmtime(path))
        try:
            f = open(gz if encoded else path, "rb")
        except OSError:
            self.send_error(404, "Not built")
            return
        with f:
            st = os.fstat(f.fileno())
            last_modified = email.utils.formatdate(st.st_mtime, usegmt=True)
            etag = '"%x-%x%s"' % (int(st.st_mtime), st.st_size, "-gz" if encoded else "")
            if self.headers.get("If-None-Match") == etag:
                self.send_response(304)
                self.common_headers(name, etag, last_modified)
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
            self.send_header("Content-Length", str(st.st_size))
            if encoded:
                self.send_header("Content-Encoding", "gzip")
            self.common_headers(name, etag, last_modified)
            self.end_headers()
            if send_body:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)

    def common_headers(self, name, etag, last_modified):
        if is_versioned(self.path, name):
            self.send_header("Cache-Control", "public, max-age=%d, immutable" % YEAR_SECONDS)
        else:
            # A rebuilt page (and a new service worker) is always the one loaded.
            self.send_header("Cache-Control", "no-cache")
        if self.isolation:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", last_modified)
        self.send_header("Vary", "Accept-Encoding")

    def log_message(self, fmt, *args):
        if "-q" not in sys.argv:
            super().log_message(fmt, *args)


def main():
    args = [a for a in sys.argv[1:] if a not in ("-q", "--no-isolation")]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    folder = args[0]
    port = int(args[1]) if len(args) > 1 else 8080
    address = args[2] if len(args) > 2 else "127.0.0.1"
    handler = type("PageHandler", (Handler,), {"folder": os.path.abspath(folder),
                                               "isolation": "--no-isolation" not in sys.argv})
    server = http.server.ThreadingHTTPServer((address, port), handler)
    print(f"serving http://{address}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
