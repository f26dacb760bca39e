#!/usr/bin/env python3
"""The page server answers the page's own files and 404 for everything else in its folder; it sends
a precompressed copy to a browser that takes gzip, and lets the browser keep the build's versioned
files for long and nothing else without asking again."""
import gzip
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "web", "serve.py")


class ServeOnlyThePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        page = os.path.join(cls.dir.name, "page")
        os.makedirs(os.path.join(page, "CMakeFiles"))
        os.makedirs(os.path.join(page, "songs"))
        os.makedirs(os.path.join(page, "fonts"))
        files = {"index.html": b"<html>page</html>", "index.js": b"js", "index.wasm": b"\0asm",
                 "index.data": b"data", "sw.js": b"sw", "manifest.webmanifest": b"{}",
                 "icon-192.png": b"\x89PNG", "icon-512.png": b"\x89PNG",
                 "index-mt.js": b"mt", "index-mt.wasm": b"\0asm-mt", "index-mt.worker.js": b"worker",
                 "index.wasm.gz": gzip.compress(b"\0asm"), "songs/ini_cinta.ogg": b"OggS", "songs/x.txt": b"no", "CMakeCache.txt": b"secret", "compile_commands.json": b"[]",
                 "libtavlorin_game.a": b"!<arch>", "CMakeFiles/x.log": b"log",
                 "fonts/fallback.txt": b"fallback 1 1\n", "fonts/fallback.png": b"\x89PNG", "fonts/font2.txt": b"font"}
        for name, body in files.items():
            with open(os.path.join(page, name), "wb") as f:
                f.write(body)
        with open(os.path.join(cls.dir.name, "outside.txt"), "wb") as f:
            f.write(b"outside")
        cls.server = subprocess.Popen([sys.executable, SERVE, page, "0", "127.0.0.1", "-q"],
                                      stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline().strip()
        assert line.startswith("serving http://"), line
        cls.url = line[len("serving "):].rstrip("/")

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.dir.cleanup()

    def fetch(self, path, headers=None):
        try:
            with urllib.request.urlopen(urllib.request.Request(self.url + path, headers=headers or {})) as r:
                return r.status, r.headers.get("Content-Type"), r.read()
        except urllib.error.HTTPError as e:
            return e.code, None, b""

    def head(self, path, headers=None):
        try:
            with urllib.request.urlopen(urllib.request.Request(self.url + path, headers=headers or {}, method="HEAD")) as r:
                return r.status, r.headers
        except urllib.error.HTTPError as e:
            return e.code, e.headers

    def test_the_page_files_are_served(self):
        cases = [("/", "text/html", b"<html>page</html>"),
                 ("/index.html", "text/html", b"<html>page</html>"),
                 ("/?autoplay=1&speed=8", "text/html", b"<html>page</html>"),
                 ("/index.js", "text/javascript", b"js"),
                 ("/index.wasm", "application/wasm", b"\0asm"),
                 ("/index.data", "application/octet-stream", b"data"),
                 ("/index.wasm?v=abc123", "application/wasm", b"\0asm"),
                 ("/sw.js", "text/javascript", b"sw"),
                 ("/manifest.webmanifest", "application/manifest+json", b"{}"),
                 ("/icon-192.png", "image/png", b"\x89PNG"),
                 ("/icon-512.png", "image/png", b"\x89PNG"),
                 ("/songs/ini_cinta.ogg?v=abc123", "audio/ogg", b"OggS"),
                 ("/index-mt.js?v=abc123", "text/javascript", b"mt"),
                 ("/index-mt.wasm?v=abc123", "application/wasm", b"\0asm-mt"),
                 ("/index-mt.worker.js?v=abc123", "text/javascript", b"worker"),
                 ("/fonts/fallback.txt?v=abc123", "text/plain", b"fallback 1 1\n"),
                 ("/fonts/fallback.png?v=abc123", "image/png", b"\x89PNG")]
        for path, kind, body in cases:
            with self.subTest(path=path):
                status, ctype, got = self.fetch(path)
                self.assertEqual(status, 200)
                self.assertTrue(ctype.startswith(kind), ctype)
                self.assertEqual(got, body)

    def test_everything_else_is_404(self):
        for path in ["/CMakeCache.txt", "/compile_commands.json", "/libtavlorin_game.a", "/CMakeFiles/",
                     "/CMakeFiles/x.log", "/%43MakeCache.txt", "/../outside.txt", "/%2e%2e/outside.txt",
                     "/index.html/../CMakeCache.txt", "/nothing", "/index.wasm.gz",
                     "/songs/x.txt", "/songs/../CMakeCache.txt", "/songs/", "/songs/none.ogg",
                     "/fonts/font2.txt", "/fonts/", "/fonts/fallback.txt/../../CMakeCache.txt"]:
            with self.subTest(path=path):
                self.assertEqual(self.fetch(path)[0], 404)

    def test_gzip_only_to_a_browser_that_takes_it(self):
        cases = [("gzip, deflate, br", "gzip"), ("br;q=1.0, gzip;q=0.8", "gzip"), ("gzip;q=0", None),
                 ("identity", None), (None, None)]
        for accept, coding in cases:
            with self.subTest(accept=accept):
                status, headers = self.head("/index.wasm", {"Accept-Encoding": accept} if accept else {})
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("Content-Encoding"), coding)
                self.assertEqual(headers.get("Content-Type"), "application/wasm")
                self.assertEqual(headers.get("Vary"), "Accept-Encoding")
        with urllib.request.urlopen(urllib.request.Request(self.url + "/index.wasm", headers={"Accept-Encoding": "gzip"})) as r:
            self.assertEqual(gzip.decompress(r.read()), b"\0asm")
        # A file without a precompressed copy goes as it is.
        self.assertIsNone(self.head("/index.js", {"Accept-Encoding": "gzip"})[1].get("Content-Encoding"))

    def test_only_versioned_files_are_kept_long(self):
        cases = [("/index.wasm?v=abc123", "immutable"), ("/index.js?v=abc123", "immutable"),
                 ("/index.data?v=abc123", "immutable"), ("/index-mt.wasm?v=abc123", "immutable"),
                 ("/index-mt.worker.js?v=abc123", "immutable"), ("/index-mt.js", "no-cache"),
                 ("/songs/ini_cinta.ogg?v=abc123", "immutable"), ("/songs/ini_cinta.ogg", "no-cache"), ("/index.wasm", "no-cache"), ("/index.wasm?v=", "no-cache"),
                 ("/fonts/fallback.png?v=abc123", "immutable"), ("/fonts/fallback.txt", "no-cache"),
                 ("/", "no-cache"), ("/index.html?v=abc123", "no-cache"), ("/sw.js", "no-cache")]
        for path, want in cases:
            with self.subTest(path=path):
                self.assertIn(want, self.head(path)[1].get("Cache-Control"))

    def test_every_answer_makes_the_page_cross_origin_isolated(self):
        # The threaded build shares its memory with its workers only on such a page; a worker's
        # script, the page and a 304 all carry it.
        for path, headers in [("/", {}), ("/index-mt.worker.js?v=abc123", {}), ("/index.wasm", {"Accept-Encoding": "gzip"}),
                              ("/sw.js", {})]:
            with self.subTest(path=path):
                status, got = self.head(path, headers)
                self.assertEqual(status, 200)
                self.assertEqual(got.get("Cross-Origin-Opener-Policy"), "same-origin")
                self.assertEqual(got.get("Cross-Origin-Embedder-Policy"), "require-corp")
        etag = self.head("/index.js")[1].get("ETag")
        try:
            urllib.request.urlopen(urllib.request.Request(self.url + "/index.js", headers={"If-None-Match": etag}))
            self.fail("no 304")
        except urllib.error.HTTPError as e:
            self.assertEqual(e.code, 304)
            self.assertEqual(e.headers.get("Cross-Origin-Embedder-Policy"), "require-corp")

    def test_a_host_without_isolation_sends_none_of_its_headers(self):
        server = subprocess.Popen([sys.executable, SERVE, os.path.join(self.dir.name, "page"), "0", "127.0.0.1", "-q",
                                   "--no-isolation"], stdout=subprocess.PIPE, text=True)
        try:
            url = server.stdout.readline().strip()[len("serving "):].rstrip("/")
            with urllib.request.urlopen(url + "/index-mt.js?v=abc123") as r:
                self.assertEqual(r.read(), b"mt")
                for name in ("Cross-Origin-Opener-Policy", "Cross-Origin-Embedder-Policy", "Cross-Origin-Resource-Policy"):
                    self.assertIsNone(r.headers.get(name), name)
        finally:
            server.terminate()
            server.wait()
            server.stdout.close()

    def test_an_unchanged_file_is_not_sent_again(self):
        status, headers = self.head("/index.js")
        self.assertEqual(status, 200)
        again, _, body = self.fetch("/index.js", {"If-None-Match": headers.get("ETag")})
        self.assertEqual((again, body), (304, b""))
        self.assertEqual(self.fetch("/index.js", {"If-None-Match": '"other"'})[0], 200)


if __name__ == "__main__":
    unittest.main()
