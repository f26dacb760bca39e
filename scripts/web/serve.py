#!/usr/bin/env python3
"""Serves the web build's page over HTTP: WebAssembly with its own type, nothing cached, and only the
page's own files (index.html, index.js, index.wasm, index.data); anything else in the folder, such as
the build's CMakeCache.txt or its libraries, answers 404.

Usage: serve.py DIR [PORT] [ADDRESS]   (default port 8080 on 127.0.0.1; port 0 picks a free one
and prints it as "serving http://ADDRESS:PORT/" before anything else)."""
import functools
import http.server
import sys
import urllib.parse

# The page is built into the same folder as its build system's files, so the server names what it
# serves rather than hiding what it does not.
PAGE_FILES = {"index.html", "index.js", "index.wasm", "index.data"}


def page_file(request_path):
    """The page file a request path names, or None for anything that is not one of them."""
    path = urllib.parse.unquote(request_path.split("?", 1)[0].split("#", 1)[0])
    if path == "/":
        return "index.html"
    name = path[1:] if path.startswith("/") else None
    return name if name in PAGE_FILES else None


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def send_head(self):
        name = page_file(self.path)
        if name is None:
            self.send_error(404, "Not a file of the page")
            return None
        self.path = "/" + name
        return super().send_head()

    def end_headers(self):
        # A rebuilt page is always the one loaded.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        if "-q" not in sys.argv:
            super().log_message(fmt, *args)


def main():
    args = [a for a in sys.argv[1:] if a != "-q"]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    folder = args[0]
    port = int(args[1]) if len(args) > 1 else 8080
    address = args[2] if len(args) > 2 else "127.0.0.1"
    server = http.server.ThreadingHTTPServer((address, port), functools.partial(Handler, directory=folder))
    print(f"serving http://{address}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
