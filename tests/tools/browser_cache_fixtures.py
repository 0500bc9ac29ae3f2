#!/usr/bin/env python3
"""Makes the browser cache fixtures in tests/data/browser-cache/ with the real browsers.

It serves a few real movies from 127.0.0.1 with a page that fetches them, lets Chromium and Firefox load
that page headless with cache folders of our own, and copies out the cache entries that hold the movies
and the one that holds the page. It also writes fixtures.tsv beside them: for every entry copied, the URL,
how it was served, and the served movie's size and SHA-256. The tests read only the committed files.

    browser_cache_fixtures.py [--install] [--browsers chromium,firefox] [--port N] [MOVIES_DIR [OUT_DIR]]

--install installs Debian's chromium and firefox-esr with apt-get first (as root, or through sudo).
MOVIES_DIR defaults to ../shared/testdata/movies and OUT_DIR to tests/data/browser-cache, both from the
project's folder. The port is fixed (8731 unless given) so that the keys in the entries stay the same
from one run to the next.

The committed fixtures come from:
    tests/tools/browser_cache_fixtures.py --install
"""

import argparse
import ctypes
import ctypes.util
import gzip
import hashlib
import http.server
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import zlib

from headless_browsers import install, run_browser

ROOT = pathlib.Path(__file__).resolve().parents[2]

# URL path, served movie, how it is served. The paths cover a name from the last segment, a query, a path
# that ends in "/", a name without ".swf", every content coding the browsers take, and a body cut short.
SERVED = [
    ("/movies/ruffle-uncompressed.swf", "ruffle-uncompressed.swf", "plain"),
    ("/movies/ruffle-zlib.swf?v=2", "ruffle-zlib.swf", "plain"),
    ("/movies/ruffle-lzma.swf", "ruffle-lzma.swf", "plain"),
    ("/games/tiger/", "shumway-tiger.swf", "plain"),
    ("/loader.php?id=7", "swfobject-test.swf", "plain"),
    ("/gz/ruffle-shapes-overlaps.swf", "ruffle-shapes-overlaps.swf", "gzip"),
    ("/gz/shumway-pac.swf", "shumway-pac.swf", "gzip"),
    ("/deflate/ruffle-flashvars.swf", "ruffle-flashvars.swf", "deflate"),
    ("/br/ruffle-avm1-gradient-fill.swf", "ruffle-avm1-gradient-fill.swf", "br"),
    ("/partial/ruffle-logo-anim.swf", "ruffle-logo-anim.swf", "partial"),
]
PAGE = "/index.html"


def brotli_compress(data):
    """Brotli through the library the build already needs (libbrotli-dev), not a Python module."""
    library = ctypes.CDLL(ctypes.util.find_library("brotlienc") or "libbrotlienc.so.1")
    size = ctypes.c_size_t(len(data) + 1024)
    out = ctypes.create_string_buffer(size.value)
    # quality 11, window 22, mode generic
    if not library.BrotliEncoderCompress(11, 22, 0, ctypes.c_size_t(len(data)), data, ctypes.byref(size), out):
        raise RuntimeError("brotli compression failed")
    return out.raw[: size.value]


def encode(data, how):
    if how == "gzip":
        return gzip.compress(data, mtime=0)
    if how == "deflate":
        return zlib.compress(data, 9)
    if how == "br":
        return brotli_compress(data)
    return data


def page_html():
    urls = ", ".join('"%s"' % path for path, _, _ in SERVED)
    return f"""<!doctype html>
<html><head><meta charset="utf-8"><title>cache fixtures</title></head>
<body><p>Fetches the movies so that the browser caches them.</p>
<script>
const urls = [{urls}];
Promise.all(urls.map(u => fetch(u).then(r => r.arrayBuffer()).catch(() => null)))
  .then(() => new Promise(r => setTimeout(r, 1500)))
  .then(() => fetch("/done", {{cache: "no-store"}}))
  .then(() => window.close());
</script></body></html>
""".encode()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, movies):
        super().__init__(("127.0.0.1", port), Handler)
        self.movies = movies
        self.done = threading.Event()
        self.log = []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        self.server.log.append(self.requestline)

    def send_body(self, body, headers, cut=None):
        self.send_response(200)
        self.send_header("Cache-Control", "public, max-age=31536000")
        self.send_header("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if cut is None:
            self.wfile.write(body)
            return
        self.wfile.write(body[:cut])
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(2)

    def do_GET(self):
        if self.path == "/done":
            self.send_response(204)
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.server.done.set()
            return
        if self.path == PAGE:
            self.send_body(page_html(), [("Content-Type", "text/html; charset=utf-8")])
            return
        for path, movie, how in SERVED:
            if self.path == path:
                data = (self.server.movies / movie).read_bytes()
                headers = [("Content-Type", "application/x-shockwave-flash")]
                if how in ("gzip", "deflate", "br"):
                    headers.append(("Content-Encoding", how))
                if how == "partial":
                    # A validator and byte ranges make the browsers keep the cut-off body for resuming.
                    headers += [("ETag", '"partial-1"'), ("Accept-Ranges", "bytes")]
                    self.send_body(data, headers, cut=len(data) // 2)
                    return
                self.send_body(encode(data, how), headers)
                return
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()


def chromium_cache(work, url, server):
    profile, cache = work / "chromium-profile", work / "chromium-cache"
    run_browser(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--user-data-dir=%s" % profile, "--disk-cache-dir=%s" % cache, url], server)
    # The code caches beside it ("Code Cache/js", ...) use the same layout; the responses are in Cache_Data.
    folders = sorted({p.parent for p in cache.rglob("Cache_Data/index") if p.parent.joinpath("index-dir").is_dir()})
    if len(folders) != 1:
        raise RuntimeError("expected one simple cache folder under %s, found %s" % (cache, folders))
    return folders[0], [p for p in folders[0].iterdir() if re.fullmatch(r"[0-9a-f]{16}_0", p.name)]


def firefox_cache(work, url, server):
    profile, parent = work / "firefox-profile", work / "firefox-cache"
    profile.mkdir(parents=True)
    prefs = {
        "browser.cache.disk.parent_directory": '"%s"' % parent,
        "browser.cache.disk.enable": "true",
        "browser.cache.disk.smart_size.enabled": "false",
        "browser.cache.disk.capacity": "1048576",
        "dom.allow_scripts_to_close_windows": "true",
        "browser.shell.checkDefaultBrowser": "false",
        "browser.startup.homepage_override.mstone": '"ignore"',
        "datareporting.policy.dataSubmissionEnabled": "false",
        "toolkit.telemetry.reportingpolicy.firstRun": "false",
        "app.update.disabledForTesting": "true",
        "network.http.accept-encoding": '"gzip, deflate, br"',
        "network.captive-portal-service.enabled": "false",
        "network.connectivity-service.enabled": "false",
    }
    (profile / "user.js").write_text("".join('user_pref("%s", %s);\n' % item for item in prefs.items()))
    env = dict(os.environ, HOME=str(work / "firefox-home"), MOZ_HEADLESS="1")
    run_browser(["firefox-esr", "--headless", "--no-remote", "--profile", str(profile), url], server, env)
    entries = parent / "cache2" / "entries"
    if not entries.is_dir():
        raise RuntimeError("Firefox wrote no cache2/entries under %s" % parent)
    return entries, [p for p in entries.iterdir() if re.fullmatch(r"[0-9A-F]{40}", p.name)]


def key_of(entry_bytes, browser):
    """Just enough of each layout to tell which URL an entry holds; the program's readers are in C++."""
    if browser == "chromium":
        key_length = int.from_bytes(entry_bytes[12:16], "little")
        return entry_bytes[24 : 24 + key_length].decode("latin-1")
    offset = int.from_bytes(entry_bytes[-4:], "big")
    chunks = (offset + 262143) // 262144
    header = offset + 4 + 2 * chunks
    key_length = int.from_bytes(entry_bytes[header + 24 : header + 28], "big")
    return entry_bytes[header + 32 : header + 32 + key_length].decode("latin-1")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--install", action="store_true")
    parser.add_argument("--browsers", default="chromium,firefox")
    parser.add_argument("--port", type=int, default=8731)
    parser.add_argument("movies", nargs="?", default=str(ROOT.parent / "shared" / "testdata" / "movies"))
    parser.add_argument("out", nargs="?", default=str(ROOT / "tests" / "data" / "browser-cache"))
    args = parser.parse_args()
    if args.install:
        install()
    movies, out = pathlib.Path(args.movies), pathlib.Path(args.out)
    server = Server(args.port, movies)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % args.port
    rows = []
    with tempfile.TemporaryDirectory(prefix="corvelle-browsers-") as temporary:
        work = pathlib.Path(temporary)
        for browser in args.browsers.split(","):
            reader = chromium_cache if browser == "chromium" else firefox_cache
            folder, entries = reader(work, base + PAGE, server)
            target = out / browser / ("Cache_Data" if browser == "chromium" else "cache2/entries")
            if target.exists():
                shutil.rmtree(target)
            target.mkdir(parents=True)
            if browser == "chromium":
                shutil.copy(folder / "index", target / "index")
            wanted = {base + path: (movie, how) for path, movie, how in SERVED}
            wanted[base + PAGE] = ("", "page")
            for entry in sorted(entries):
                data = entry.read_bytes()
                try:
                    url = key_of(data, browser).rsplit(" ", 1)[-1].rsplit(":http", 1)[-1]
                except (ValueError, IndexError):
                    continue
                url = url if url.startswith("http") else "http" + url
                if url not in wanted:
                    continue
                movie, how = wanted.pop(url)
                shutil.copy(entry, target / entry.name)
                body = (movies / movie).read_bytes() if movie else b""
                rows.append((browser, (target / entry.name).relative_to(out).as_posix(), url, how, movie,
                             str(len(body)) if movie else "", hashlib.sha256(body).hexdigest() if movie else ""))
            for url, (movie, how) in sorted(wanted.items()):
                print("%s: no entry for %s (%s)" % (browser, url, how), file=sys.stderr)
    server.shutdown()
    versions = []
    for browser in args.browsers.split(","):
        program = "chromium" if browser == "chromium" else "firefox-esr"
        versions.append(subprocess.run([program, "--version"], capture_output=True, text=True).stdout.strip())
    with open(out / "fixtures.tsv", "w") as listing:
        listing.write("# Made by: tests/tools/browser_cache_fixtures.py --install\n")
        listing.write("# with %s, serving the movies of ../shared/testdata/movies.\n" % " and ".join(versions))
        listing.write("browser\tentry\turl\tserved\tmovie\tsize\tsha256\n")
        for row in rows:
            listing.write("\t".join(row) + "\n")
    print("wrote %d entries to %s" % (len(rows), out))


if __name__ == "__main__":
    main()
