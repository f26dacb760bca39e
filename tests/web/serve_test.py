#!/usr/bin/env python3
"""The page server answers the page's own files and 404 for everything else in its folder."""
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
        files = {"index.html": b"<html>page</html>", "index.js": b"js", "index.wasm": b"\0asm",
                 "index.data": b"data", "CMakeCache.txt": b"secret", "compile_commands.json": b"[]",
                 "libtavlorin_game.a": b"!<arch>", "CMakeFiles/x.log": b"log"}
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

    def fetch(self, path):
        try:
            with urllib.request.urlopen(self.url + path) as r:
                return r.status, r.headers.get("Content-Type"), r.read()
        except urllib.error.HTTPError as e:
            return e.code, None, b""

    def test_the_page_files_are_served(self):
        cases = [("/", "text/html", b"<html>page</html>"),
                 ("/index.html", "text/html", b"<html>page</html>"),
                 ("/?autoplay=1&speed=8", "text/html", b"<html>page</html>"),
                 ("/index.js", "text/javascript", b"js"),
                 ("/index.wasm", "application/wasm", b"\0asm"),
                 ("/index.data", "application/octet-stream", b"data")]
        for path, kind, body in cases:
            with self.subTest(path=path):
                status, ctype, got = self.fetch(path)
                self.assertEqual(status, 200)
                self.assertTrue(ctype.startswith(kind), ctype)
                self.assertEqual(got, body)

    def test_everything_else_is_404(self):
        for path in ["/CMakeCache.txt", "/compile_commands.json", "/libtavlorin_game.a", "/CMakeFiles/",
                     "/CMakeFiles/x.log", "/%43MakeCache.txt", "/../outside.txt", "/%2e%2e/outside.txt",
                     "/index.html/../CMakeCache.txt", "/nothing"]:
            with self.subTest(path=path):
                self.assertEqual(self.fetch(path)[0], 404)


if __name__ == "__main__":
    unittest.main()
