#!/usr/bin/env python3
"""Makes the browser history fixtures in tests/data/browser-history/ with the real browsers.

It lets Chromium and Firefox open a page served from 127.0.0.1 headless, each once with a fresh profile of
its own, takes the history database each wrote (Chromium's History, Firefox's places.sqlite: the real
schema), and adds the typed addresses of the tables below with SQLite, as the browser itself records an
address typed into its address bar. The tests read only the committed files and need no browser.

    browser_history_fixtures.py [--install] [--port N] [OUT_DIR]

--install installs Debian's chromium and firefox-esr with apt-get first (as root, or through sudo).
OUT_DIR defaults to tests/data/browser-history. Neither browser leaves the machine: both talk to the page
on loopback, and everything else goes to a proxy on a closed loopback port.

Each database is stored with 4 KiB pages (the browsers' own page sizes make files of megabytes, nearly
all of it empty) and its journal mode left as the browser had it. fixtures.tsv lists what each file holds.

The committed fixtures come from:
    tests/tools/browser_history_fixtures.py --install
"""

import argparse
import hashlib
import http.server
import os
import pathlib
import shutil
import sqlite3
import subprocess
import tempfile
import threading

from headless_browsers import install, run_browser

ROOT = pathlib.Path(__file__).resolve().parents[2]

# Microseconds since 1970 of the newest row; each row below is that many minutes older.
NEWEST = 1704110400 * 1000000  # 2024-01-01 12:00 UTC
MINUTE = 60 * 1000000
# The difference between Chromium's times (from 1601) and Unix times.
CHROMIUM_EPOCH_OFFSET = 11644473600 * 1000000

# Firefox's default profile: (address, minutes before NEWEST, typed visits, what the user typed or None).
# A visit that was not typed has 0 typed visits. Addresses other than http and https are typed too, as
# users do, and must not be listed.
FIREFOX_ROWS = [
    ("http://example.org/games/", 1, 1, "example.org/games/"),
    ("https://secure.example.org/", 2, 1, "secure.example.org"),
    ("file:///home/user/movie.swf", 3, 1, None),
    ("https://both.example/arcade/", 4, 1, None),
    ("http://twice.example/", 5, 2, None),
    ("https://clicked.example/", 6, 0, None),
    ("about:config", 7, 1, None),
    ("javascript:alert(1)", 8, 1, None),
    ("ftp://ftp.example/pub/movie.swf", 9, 1, None),
    ("https://old.example/flash/", 600, 1, "old.example/flash"),
]
# A second Firefox profile with more typed addresses than the box holds.
FIREFOX_MANY_ROWS = [("https://many%02d.example/" % n, 10 + n, 1, None) for n in range(1, 31)]
# Typed in a Firefox profile whose browser has not yet merged them from its write-ahead log.
FIREFOX_WAL_ROWS = [
    ("https://merged.example/", 20, 1, None),
]
FIREFOX_WAL_UNMERGED_ROWS = [
    ("https://unmerged.example/", 19, 1, None),
    ("https://unmerged2.example/", 18, 1, None),
]
# Chromium's "Default" profile: (address, minutes before NEWEST, typed visits). Chromium keeps no text of
# what was typed.
CHROMIUM_ROWS = [
    ("https://chromium.example/", 0, 1),
    ("https://both.example/arcade/", 3, 1),
    ("chrome://settings/", 4, 1),
    ("view-source:https://chromium.example/", 5, 1),
    ("http://twice.example/", 30, 2),
    ("https://linked.example/", 31, 0),
    ("http://chromium.example/old/", 700, 1),
]
# A second Chromium profile.
CHROMIUM_PROFILE_ROWS = [
    ("https://second-profile.example/", 15, 1),
]

FIREFOX_TYPED_VISIT = 2
FIREFOX_LINK_VISIT = 1
CHROMIUM_TYPED = 1 | 0x10000000 | 0x20000000  # typed, the start and the end of its redirect chain
CHROMIUM_LINK = 0 | 0x10000000 | 0x20000000


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port):
        super().__init__(("127.0.0.1", port), Handler)
        self.done = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/done":
            self.server.done.set()
            body = b""
        else:
            # The page asks for /done once loaded, then closes its window so that the browser ends.
            body = (b"<!doctype html><title>history fixtures</title><p>A page to remember.</p>"
                    b"<script>fetch('/done').finally(() => setTimeout(() => window.close(), 1500));</script>")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def chromium_history(work, url, server):
    profile = work / "chromium-profile"
    run_browser(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                 "--user-data-dir=%s" % profile, url], server)
    history = profile / "Default" / "History"
    if not history.is_file():
        raise RuntimeError("Chromium wrote no %s" % history)
    return history


def firefox_history(work, url, server):
    profile = work / "firefox-profile"
    profile.mkdir(parents=True)
    prefs = {
        # Everything but loopback goes to a closed port; loopback is never sent to a proxy.
        "network.proxy.type": "1",
        "network.proxy.http": '"127.0.0.1"',
        "network.proxy.http_port": "9",
        "network.proxy.ssl": '"127.0.0.1"',
        "network.proxy.ssl_port": "9",
        "network.proxy.allow_hijacking_localhost": "false",
        "network.trr.mode": "5",
        "network.captive-portal-service.enabled": "false",
        "network.connectivity-service.enabled": "false",
        "browser.safebrowsing.malware.enabled": "false",
        "browser.safebrowsing.phishing.enabled": "false",
        "browser.safebrowsing.downloads.enabled": "false",
        "extensions.update.enabled": "false",
        "app.update.disabledForTesting": "true",
        "browser.shell.checkDefaultBrowser": "false",
        "browser.startup.homepage_override.mstone": '"ignore"',
        "datareporting.policy.dataSubmissionEnabled": "false",
        "toolkit.telemetry.reportingpolicy.firstRun": "false",
        "dom.allow_scripts_to_close_windows": "true",
    }
    (profile / "user.js").write_text("".join('user_pref("%s", %s);\n' % item for item in prefs.items()))
    env = dict(os.environ, HOME=str(work / "firefox-home"), MOZ_HEADLESS="1")
    run_browser(["firefox-esr", "--headless", "--no-remote", "--profile", str(profile), url], server, env)
    places = profile / "places.sqlite"
    if not places.is_file():
        raise RuntimeError("Firefox wrote no %s" % places)
    return places


def take_database(source, target):
    """The browser's database as it left it, its write-ahead log merged, in 4 KiB pages."""
    target.parent.mkdir(parents=True, exist_ok=True)
    for suffix in ("", "-wal", "-journal", "-shm"):
        pathlib.Path(str(target) + suffix).unlink(missing_ok=True)
        if pathlib.Path(str(source) + suffix).exists() and suffix != "-shm":
            shutil.copy(str(source) + suffix, str(target) + suffix)
    db = sqlite3.connect(target)
    mode = db.execute("PRAGMA journal_mode").fetchone()[0]
    db.execute("PRAGMA journal_mode=DELETE")
    db.execute("PRAGMA page_size=4096")
    db.execute("VACUUM")
    db.close()
    return mode


def moz_hash(text):
    """Firefox's url_hash: a 16-bit hash of the scheme above a 32-bit hash of the whole address."""
    def hash32(data):
        value = 0
        for byte in data.encode():
            value = ((((value << 5) | (value >> 27)) & 0xFFFFFFFF) ^ byte) * 0x9E3779B9 & 0xFFFFFFFF
        return value
    prefix = text.split(":", 1)[0][:50]
    return ((hash32(prefix) & 0xFFFF) << 32) + hash32(text)


def rev_host(url):
    host = url.split("://", 1)[1].split("/", 1)[0] if "://" in url else ""
    return host[::-1] + "."


def add_firefox_rows(db, rows):
    for address, minutes, typed_visits, typed_text in rows:
        when = NEWEST - minutes * MINUTE
        guid = hashlib.sha256(address.encode()).hexdigest()[:12]
        visits = max(typed_visits, 1)
        cursor = db.execute(
            "INSERT INTO moz_places (url, title, rev_host, visit_count, hidden, typed, frecency, "
            "last_visit_date, guid, url_hash) VALUES (?, ?, ?, ?, 0, ?, 100, ?, ?, ?)",
            (address, address, rev_host(address), visits, 1 if typed_visits else 0, when, guid, moz_hash(address)))
        place = cursor.lastrowid
        for visit in range(visits):
            visit_type = FIREFOX_TYPED_VISIT if typed_visits else FIREFOX_LINK_VISIT
            db.execute("INSERT INTO moz_historyvisits (from_visit, place_id, visit_date, visit_type, session) "
                       "VALUES (0, ?, ?, ?, 0)", (place, when - (visits - 1 - visit) * 86400 * 1000000, visit_type))
        if typed_text is not None:
            # What the user typed before picking the address: a part of it, and the address as typed.
            db.execute("INSERT INTO moz_inputhistory (place_id, input, use_count) VALUES (?, ?, 1)",
                       (place, typed_text[:3]))
            db.execute("INSERT INTO moz_inputhistory (place_id, input, use_count) VALUES (?, ?, 0.5)",
                       (place, typed_text))


def add_chromium_rows(db, rows):
    for address, minutes, typed_visits in rows:
        when = NEWEST - minutes * MINUTE + CHROMIUM_EPOCH_OFFSET
        visits = max(typed_visits, 1)
        cursor = db.execute(
            "INSERT INTO urls (url, title, visit_count, typed_count, last_visit_time, hidden) "
            "VALUES (?, ?, ?, ?, ?, 0)", (address, address, visits, typed_visits, when))
        url_id = cursor.lastrowid
        for visit in range(visits):
            transition = CHROMIUM_TYPED if typed_visits else CHROMIUM_LINK
            db.execute("INSERT INTO visits (url, visit_time, from_visit, transition, segment_id, visit_duration) "
                       "VALUES (?, ?, 0, ?, 0, 0)", (url_id, when - (visits - 1 - visit) * 86400 * 1000000,
                                                      transition))


def firefox_fixture(base, target, rows, journal_mode):
    mode = take_database(base, target)
    db = sqlite3.connect(target)
    add_firefox_rows(db, rows)
    db.commit()
    db.execute("PRAGMA journal_mode=%s" % (journal_mode or mode))
    db.close()


def firefox_wal_fixture(base, target):
    """Rows committed to the write-ahead log and not yet merged into the database, as a running Firefox
    leaves them."""
    firefox_fixture(base, target, FIREFOX_WAL_ROWS, "WAL")
    db = sqlite3.connect(target)
    db.execute("PRAGMA wal_autocheckpoint=0")
    add_firefox_rows(db, FIREFOX_WAL_UNMERGED_ROWS)
    db.commit()
    # Taken while the connection is open: closing it would merge the log into the database.
    snapshot = target.parent / "snapshot"
    snapshot.mkdir()
    shutil.copy(target, snapshot / target.name)
    shutil.copy(str(target) + "-wal", snapshot / (target.name + "-wal"))
    db.close()
    shutil.move(snapshot / target.name, target)
    shutil.move(snapshot / (target.name + "-wal"), str(target) + "-wal")
    snapshot.rmdir()


def chromium_fixture(base, target, rows):
    take_database(base, target)
    db = sqlite3.connect(target)
    add_chromium_rows(db, rows)
    db.commit()
    db.close()


def describe(out, listing, path, browser, rows):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    if browser == "chromium":
        schema = db.execute("SELECT value FROM meta WHERE key = 'version'").fetchone()[0]
    else:
        schema = db.execute("PRAGMA user_version").fetchone()[0]
    db.close()
    if not rows:
        listing.write("\t".join([path.relative_to(out).as_posix(), browser, str(schema), "", "", "", ""]) + "\n")
    for row in rows:
        typed_text = row[3] if len(row) > 3 and row[3] else ""
        listing.write("\t".join([path.relative_to(out).as_posix(), browser, str(schema), row[0],
                                 str(NEWEST - row[1] * MINUTE), str(row[2]), typed_text]) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--install", action="store_true")
    parser.add_argument("--port", type=int, default=8732)
    parser.add_argument("out", nargs="?", default=str(ROOT / "tests" / "data" / "browser-history"))
    args = parser.parse_args()
    if args.install:
        install()
    out = pathlib.Path(args.out)
    server = Server(args.port)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html" % args.port
    with tempfile.TemporaryDirectory(prefix="corvelle-history-fixtures-") as temporary:
        work = pathlib.Path(temporary)
        chromium = chromium_history(work, url, server)
        firefox = firefox_history(work, url, server)
        if out.exists():
            shutil.rmtree(out)
        take_database(chromium, out / "chromium" / "fresh" / "History")
        chromium_fixture(chromium, out / "chromium" / "Default" / "History", CHROMIUM_ROWS)
        chromium_fixture(chromium, out / "chromium" / "Profile 1" / "History", CHROMIUM_PROFILE_ROWS)
        take_database(firefox, out / "firefox" / "fresh" / "places.sqlite")
        db = sqlite3.connect(out / "firefox" / "fresh" / "places.sqlite")
        db.execute("PRAGMA journal_mode=WAL")
        db.close()
        firefox_fixture(firefox, out / "firefox" / "default-release" / "places.sqlite", FIREFOX_ROWS, "WAL")
        firefox_fixture(firefox, out / "firefox" / "many" / "places.sqlite", FIREFOX_MANY_ROWS, "WAL")
        firefox_wal_fixture(firefox, out / "firefox" / "unmerged" / "places.sqlite")
    server.shutdown()
    versions = [subprocess.run([program, "--version"], capture_output=True, text=True).stdout.strip()
                for program in ("chromium", "firefox-esr")]
    with open(out / "fixtures.tsv", "w") as listing:
        listing.write("# Made by: tests/tools/browser_history_fixtures.py --install\n")
        listing.write("# with %s. Not listed: the rows each browser wrote itself for the page it was started\n"
                      "# with (http://127.0.0.1:%d/index.html: typed in Chromium, a link in Firefox).\n"
                      % (" and ".join(versions), args.port))
        listing.write("database\tbrowser\tschema\taddress\tlast typed (microseconds since 1970)\ttyped visits\t"
                      "typed as\n")
        describe(out, listing, out / "chromium" / "fresh" / "History", "chromium", [])
        describe(out, listing, out / "chromium" / "Default" / "History", "chromium", CHROMIUM_ROWS)
        describe(out, listing, out / "chromium" / "Profile 1" / "History", "chromium", CHROMIUM_PROFILE_ROWS)
        describe(out, listing, out / "firefox" / "fresh" / "places.sqlite", "firefox", [])
        describe(out, listing, out / "firefox" / "default-release" / "places.sqlite", "firefox", FIREFOX_ROWS)
        describe(out, listing, out / "firefox" / "many" / "places.sqlite", "firefox", FIREFOX_MANY_ROWS)
        describe(out, listing, out / "firefox" / "unmerged" / "places.sqlite", "firefox",
                 FIREFOX_WAL_ROWS + FIREFOX_WAL_UNMERGED_ROWS)
    # Only what a browser leaves: a log still to be merged, never the index SQLite rebuilds from it.
    for leftover in list(out.rglob("*-shm")) + [p for p in out.rglob("*-wal") if p.stat().st_size == 0]:
        leftover.unlink()
    print("wrote the history fixtures to %s" % out)


if __name__ == "__main__":
    main()
