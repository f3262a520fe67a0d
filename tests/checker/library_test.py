"""The library checker (native TrellvaneA) through its streams and exit
codes, over a folder tree made at test time (make_library.py). The program's
path comes in TRELLVANE_A."""

import csv
import html
import io
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

from make_library import make_library

PROGRAM = os.environ.get("TRELLVANE_A", "")
ROOT = None
LIBRARY = None
KINDS = None
FIELDS = ["path", "path_escaped", "kind", "verdict", "probability", "family", "band_edge_hz", "container", "codec",
          "sample_rate", "channels", "bits", "seconds", "reason", "bitrate_min_kbps", "bitrate_max_kbps"]


def setUpModule():
    global ROOT, LIBRARY, KINDS
    ROOT = tempfile.mkdtemp(prefix="trellvane_checker_")
    KINDS = make_library(ROOT)
    LIBRARY = os.path.join(ROOT, "library")


def tearDownModule():
    shutil.rmtree(ROOT, ignore_errors=True)


def check(*arguments):
    """Runs the program; returns (exit code, stdout bytes, stderr bytes)."""
    run = subprocess.run([PROGRAM] + [os.fsencode(a) for a in arguments], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=600)
    return run.returncode, run.stdout, run.stderr


def unescape(shown):
    """Undoes the \\xNN and \\\\ escaping of a path that is not valid UTF-8."""
    out = bytearray()
    i = 0
    while i < len(shown):
        if shown.startswith("\\x", i):
            out.append(int(shown[i + 2:i + 4], 16))
            i += 4
        elif shown.startswith("\\\\", i):
            out += b"\\"
            i += 2
        else:
            out += shown[i].encode()
            i += 1
    return bytes(out)


def relative(row):
    path = unescape(row["path"]) if row["path_escaped"] in (True, "true") else row["path"].encode()
    return os.path.relpath(path, os.fsencode(LIBRARY))


class LibraryCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.status, out, cls.err = check("-j", "2", "--format", "jsonl", LIBRARY)
        cls.rows = [json.loads(line) for line in out.decode("utf-8").splitlines()]

    def test_every_file_has_one_row_of_the_right_kind(self):
        found = {}
        for row in self.rows:
            path = relative(row)
            self.assertNotIn(path, found, "two rows for one file")
            found[path] = row["kind"]
        self.assertEqual(KINDS, found)

    def test_rows_are_sorted_by_path(self):
        paths = [os.path.join(os.fsencode(LIBRARY), relative(row)) for row in self.rows]
        self.assertEqual(sorted(paths), paths)

    def test_json_lines_have_the_fixed_fields(self):
        for row in self.rows:
            self.assertEqual(FIELDS, list(row.keys()))
            judged = row["kind"] in ("genuine", "lossy")
            self.assertEqual(judged, isinstance(row["probability"], int), row)
            self.assertEqual(row["kind"] == "unreadable", row["reason"] != "", row)

    def test_bitrates_of_mp3s_and_of_what_was_one(self):
        # The MP3 file says its own; audio decoded from lame's 128 kbps is
        # estimated from its band edge; genuine audio has none.
        by_path = {relative(row): row for row in self.rows}
        coded = by_path[b"good/coded/chord.mp3"]
        self.assertEqual((192, 192), (coded["bitrate_min_kbps"], coded["bitrate_max_kbps"]))
        for path, row in by_path.items():
            with self.subTest(path=path):
                if path.startswith(b"good/lossy/") and row["family"] == "MP3":
                    self.assertLessEqual(row["bitrate_min_kbps"], 128, row)
                    self.assertGreaterEqual(row["bitrate_max_kbps"], 128, row)
                elif row["kind"] == "genuine":
                    self.assertIsNone(row["bitrate_min_kbps"], row)
        estimated = [row for path, row in by_path.items() if path.startswith(b"good/lossy/noise.")]
        self.assertTrue(estimated and all(row["bitrate_min_kbps"] is not None for row in estimated), estimated)

    def test_name_not_utf8_is_escaped_not_dropped(self):
        odd = [row for row in self.rows if row["path_escaped"]]
        self.assertEqual(1, len(odd))
        self.assertIn("\\xE9", odd[0]["path"])
        self.assertTrue(os.path.exists(unescape(odd[0]["path"])))

    def test_exit_code_unreadable_wins_over_lossy(self):
        # The whole tree holds unreadable files: 3. Its good part holds lossy
        # ones only: 1. Its genuine part: 0.
        self.assertEqual(3, self.status)
        cases = [("good", 1), ("good/genuine", 0), ("bad", 3), ("good/coded", 1)]
        for folder, expected in cases:
            with self.subTest(folder=folder):
                self.assertEqual(expected, check("--format", "csv", os.path.join(LIBRARY, folder))[0])

    def test_csv_parses_to_the_same_rows(self):
        status, out, _ = check("--format", "csv", LIBRARY)
        self.assertEqual(self.status, status)
        rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
        self.assertEqual(FIELDS, list(rows[0].keys()))
        self.assertEqual([(r["path"], r["kind"], r["probability"]) for r in rows],
                         [(r["path"], r["kind"], "" if r["probability"] is None else str(r["probability"]))
                          for r in self.rows])

    def test_only_suspect_lists_only_lossy_files(self):
        status, out, _ = check("--only-suspect", "--format", "jsonl", LIBRARY)
        self.assertEqual(3, status)
        listed = sorted(relative(json.loads(line)) for line in out.decode().splitlines())
        expected = sorted(path for path, kind in KINDS.items() if kind in ("lossy", "lossy-codec"))
        self.assertEqual(expected, listed)

    def test_table_has_a_line_per_file_and_a_summary(self):
        status, out, err = check("-j", "1", LIBRARY)
        self.assertEqual(3, status)
        lines = out.decode("utf-8").splitlines()
        self.assertTrue(lines[0].startswith("KIND"))
        self.assertEqual(len(KINDS), len(lines) - 2)
        self.assertRegex(lines[-1], r"^%d file\(s\): \d+ genuine" % len(KINDS))
        self.assertEqual(b"", err)  # no progress line when standard error is not a terminal

    def test_same_verdicts_from_every_lossless_format_as_from_wav(self):
        by_path = {relative(row): row for row in self.rows}
        for folder in ("genuine", "lossy"):
            for source in ("noise", "chord"):
                wav = by_path[("good/%s/%s.wav" % (folder, source)).encode()]
                for extension in ("flac", "m4a", "wv", "tta", "aiff"):
                    other = by_path[("good/%s/%s.%s" % (folder, source, extension)).encode()]
                    with self.subTest(file=other["path"]):
                        self.assertEqual((wav["kind"], wav["probability"], wav["family"], wav["band_edge_hz"]),
                                         (other["kind"], other["probability"], other["family"],
                                          other["band_edge_hz"]))


    def test_progress_only_on_a_terminal_and_never_in_the_results(self):
        folder = os.path.join(LIBRARY, "good/genuine")
        _, plain, _ = check("-j", "2", folder)
        leader, follower = pty.openpty()
        caught = []
        reader = threading.Thread(target=lambda: caught.append(read_all(leader)))
        reader.start()
        run = subprocess.run([PROGRAM, "-j", "2", folder], stdout=subprocess.PIPE, stderr=follower, timeout=600)
        os.close(follower)
        reader.join()
        os.close(leader)
        self.assertEqual(plain, run.stdout)
        progress = caught[0].decode()
        self.assertRegex(progress, r"\r +\d+/%d files" % sum(1 for k in KINDS if k.startswith(b"good/genuine/")))
        self.assertTrue(progress.endswith("\r\x1b[K"), repr(progress[-20:]))


def read_all(descriptor):
    """What a terminal's other end gets until it is closed."""
    data = b""
    while True:
        try:
            chunk = os.read(descriptor, 4096)
        except OSError:  # the other end is closed
            return data
        if not chunk:
            return data
        data += chunk


class SingleTrackContract(unittest.TestCase):
    def test_one_wav_gives_the_single_track_report(self):
        track = os.path.join(LIBRARY, "good/lossy/noise.wav")
        for arguments in ([track], ["-v", track], ["-v", "-m0", track]):
            with self.subTest(arguments=arguments):
                status, out, err = check(*arguments)
                self.assertEqual(0, status)
                lines = out.decode().splitlines()
                self.assertTrue(lines[0].startswith("TrellvaneA "))
                self.assertEqual("Processing file: [%s]" % track, lines[1])
                self.assertEqual(1, sum("looks like MPEG with probability" in line for line in lines))
                progress = err.decode().splitlines()
                self.assertTrue(progress and all("analysis" in line for line in progress))

    def test_with_options_a_wav_is_checked_as_a_library_file(self):
        status, out, _ = check("--format", "jsonl", os.path.join(LIBRARY, "good/lossy/noise.wav"))
        self.assertEqual(1, status)
        self.assertEqual("lossy", json.loads(out)["kind"])


def numbers_in_order(keys, descending):
    """Numeric keys in the wanted order, empty keys after all of them."""
    filled = [float(k) for k in keys if k != ""]
    return sorted(filled, reverse=descending) == filled and all(k == "" for k in keys[len(filled):])


@unittest.skipUnless(shutil.which("chromium"), "no chromium (tools/setup.sh installs it)")
class ReportPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.join(ROOT, "report")
        cls.status, _, _ = check("--report", cls.folder, os.path.join(LIBRARY, "good"), os.path.join(LIBRARY, "bad"))
        with open(os.path.join(cls.folder, "index.html"), encoding="utf-8") as page:
            cls.page = page.read()
        probe = os.path.join(cls.folder, "probe.html")
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_probe.js")) as script:
            with open(probe, "w", encoding="utf-8") as copy:
                copy.write(cls.page + "<script>" + script.read() + "</script>\n")
        run = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--virtual-time-budget=20000",
                              "--dump-dom", "file://" + probe], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             timeout=300)
        dom = run.stdout.decode("utf-8")
        start = dom.rfind('<pre id="probe">')
        cls.probe = None
        if start >= 0:
            cls.probe = json.loads(html.unescape(dom[start + len('<pre id="probe">'):dom.find("</pre>", start)]))

    def test_page_needs_nothing_from_elsewhere(self):
        self.assertEqual(3, self.status)
        for outside in ("http:", "https:", "//", "<link", "@import", "url("):
            self.assertNotIn(outside, self.page.replace("<!DOCTYPE html>", ""))

    def test_page_gives_each_file_the_same_kind(self):
        # Reading every file whole for its picture changes no verdict.
        shown = sorted(re.findall(r'<tr class="([a-z-]+)">', self.page))
        self.assertEqual(sorted(KINDS.values()), shown)

    def test_table_has_a_row_per_file_and_every_picture_loads(self):
        self.assertIsNotNone(self.probe, "the page's probe never reported")
        self.assertEqual(len(KINDS), self.probe["rows"])
        readable = sum(kind != "unreadable" for kind in KINDS.values())
        self.assertEqual(readable, self.probe["thumbnails"])
        self.assertEqual(readable, self.probe["pictures"])
        self.assertEqual(0, self.probe["brokenThumbnails"])
        self.assertEqual(0, self.probe["brokenPictures"])

    def test_headers_sort_the_table(self):
        self.assertIsNotNone(self.probe, "the page's probe never reported")
        for name in ("Probability", "Band edge", "Bitrate"):
            with self.subTest(column=name):
                sort = self.probe["sorts"][name]
                self.assertTrue(numbers_in_order(sort["ascending"], False), sort["ascending"])
                self.assertTrue(numbers_in_order(sort["descending"], True), sort["descending"])
                self.assertEqual("descending", sort["label"])
        files = self.probe["sorts"]["File"]
        self.assertEqual(sorted(files["ascending"]), files["ascending"])
        self.assertEqual(sorted(files["descending"], reverse=True), files["descending"])


class UsageErrors(unittest.TestCase):
    def test_bad_command_lines_exit_2_before_any_work(self):
        cases = [[], ["--format", "xml", "x"], ["-j", "0", "x"], ["--no-such-option", "x"], ["-j"]]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                status, out, err = check(*arguments)
                self.assertEqual(2, status)
                self.assertEqual(b"", out)
                self.assertNotEqual(b"", err)

    def test_report_folder_that_is_a_file(self):
        with tempfile.NamedTemporaryFile() as taken:
            status, out, err = check("--report", taken.name, os.path.join(LIBRARY, "good/coded"))
        self.assertEqual((2, b""), (status, out))
        self.assertIn(b"not a folder", err)

    def test_help_and_version(self):
        status, out, _ = check("--help")
        self.assertEqual(0, status)
        for part in (b"Usage: TrellvaneA", b"Examples:", b"Exit codes:", b"--only-suspect", b"--report"):
            self.assertIn(part, out)
        status, out, _ = check("--version")
        self.assertEqual(0, status)
        self.assertRegex(out.decode(), r"^TrellvaneA \d+\.\d+\.\d+\n$")

    def test_missing_path_is_an_unreadable_row(self):
        status, out, _ = check("--format", "jsonl", os.path.join(LIBRARY, "no such file.flac"))
        self.assertEqual(3, status)
        self.assertEqual("unreadable", json.loads(out)["kind"])


if __name__ == "__main__":
    if not PROGRAM:
        sys.exit("TRELLVANE_A must name the program")
    unittest.main()
