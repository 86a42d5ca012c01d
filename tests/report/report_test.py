#!/usr/bin/env python3
"""End-to-end checks of torvane-report over records that torvane-scan wrote
with --report on real trees: the table and its order, --json and --csv
giving the same rows, the latest record of a host counting (--all showing
both), files cut short or not records named on standard error and left
out, exit statuses and usage errors.

usage: report_test.py REPORT SCANNER SAMPLE_TOOL [EMULATOR]

SAMPLE_TOOL is torvane-make-demo. With EMULATOR (tests/wine/run.sh) all
three are the Windows build's, run under Wine with one prefix for the whole
script. Every record comes from this one machine: each is given its own
host name by rewriting the one field that holds it, so that the report has
several machines to order.
"""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from script_checks import check, failures, win_path as shared_win_path  # noqa: E402

report, scanner, make_demo = sys.argv[1:4]
emulator = sys.argv[4:]
windows = bool(emulator)


def win_path(path):
    return shared_win_path(path, windows)


def run(exe, *args):
    p = subprocess.run(emulator + [exe, *args], capture_output=True, timeout=300)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def scan_record(name, host, *args):
    """Runs the scanner with --report into records/NAME, then gives the
    record the host name HOST. Returns the scanner's exit status."""
    path = os.path.join(records, name)
    rc, _, err = run(scanner, "--report", win_path(path), *args)
    data = open(path, "rb").read()
    renamed, count = re.subn(rb'"host":"[^"]*"', b'"host":"' + host.encode() + b'"', data)
    check(count == 1, "%s: one host field in the record (%d): %r" % (name, count, err))
    open(path, "wb").write(renamed)
    return rc


def report_json(*args):
    rc, out, err = run(report, "--json", *args)
    rows = []
    for line in out.decode("utf-8").splitlines():
        try:
            rows.append(json.loads(line))
        except ValueError as e:
            check(False, "JSON line %r: %s" % (line, e))
    return rc, rows, err


work = tempfile.mkdtemp(prefix="tv-report-")
own_prefix = None
if windows and not os.environ.get("WINEPREFIX"):
    own_prefix = os.path.join(work, "prefix")
    os.environ["WINEPREFIX"] = own_prefix
os.environ["XDG_DATA_HOME"] = os.path.join(work, "xdg")  # the trash of --remove
try:
    demo = os.path.join(work, "demo")
    subprocess.run(emulator + [make_demo, win_path(demo)], check=True, capture_output=True)
    clean = os.path.join(work, "clean")
    os.makedirs(clean)
    with open(os.path.join(clean, "a.txt"), "w") as f:
        f.write("clean\n")
    infected = os.path.join(work, "infected")
    shutil.copytree(demo, infected)
    records = os.path.join(work, "records")
    os.makedirs(records)
    worms = sum(1 for l in subprocess.run(emulator + [scanner, "--json", win_path(demo)],
                                          capture_output=True).stdout.splitlines()
                if json.loads(l)["event"] == "detection")

    # web-01 clean; files-03 infected and left so; db-02 infected, then
    # cleaned by --remove, then clean (its latest record).
    check(scan_record("web-01.json", "web-01", win_path(clean)) == 0, "web-01: clean scan")
    check(scan_record("files-03.json", "files-03", win_path(demo)) == 1, "files-03: detections")
    check(scan_record("db-02-a.json", "db-02", "--json", "--remove", win_path(infected)) == 1, "db-02: removal")
    time.sleep(1.1)  # start times are to the second
    check(scan_record("db-02-b.json", "DB-02", win_path(infected)) == 0, "db-02: clean afterwards")
    # Files that are not whole records: one cut short mid-line (a copy of a
    # real one), the scanner's readable output, an empty file; a folder is
    # passed over.
    whole = open(os.path.join(records, "files-03.json"), "rb").read()
    open(os.path.join(records, "cut.json"), "wb").write(whole[:len(whole) - 30])
    open(os.path.join(records, "text.txt"), "wb").write(run(scanner, win_path(clean))[1])
    open(os.path.join(records, "empty.json"), "wb").close()
    os.makedirs(os.path.join(records, "sub"))

    # The table: files-03 needs attention and comes first; then by name.
    rc, out, err = run(report, win_path(records))
    lines = out.decode("utf-8").splitlines()
    check(rc == 1, "a machine needs attention: exit 1 (got %d)" % rc)
    check(lines and lines[0].split()[:3] == ["host", "started", "(UTC)"], "header: %r" % lines[:1])
    table = [l.split() for l in lines[1:-1]]
    expect = [
        ["files-03", str(worms), "0", str(worms), "1", "still", "on", "disk"],
        ["DB-02", "0", "0", "0", "0"],
        ["web-01", "0", "0", "0", "0"],
    ]
    check([[r[0]] + r[3:] for r in table] == expect, "table rows: %r" % table)
    check(lines[-1] == "total: 3 machines, 1 needs attention; %d files scanned, %d found, 0 removed, %d still on "
          "disk; 3 files left out (not whole records)" % (int(table[0][2]) + int(table[1][2]) + int(table[2][2]),
                                                           worms, worms) if len(table) == 3 else False,
          "totals: %r" % lines[-1:])
    err_lines = err.splitlines()
    for name, words in (("cut.json", "cut short"), ("text.txt", "not a record"), ("empty.json", "empty")):
        lead = "torvane-report: %s: " % win_path(os.path.join(records, name))
        check(any(l.startswith(lead) and words in l and l.endswith("; left out") for l in err_lines),
              "%s named on stderr (%s): %r" % (name, words, err_lines))
    check(len(err_lines) == 3, "one line per file left out, nothing else: %r" % err_lines)

    # JSON and CSV: the same rows, values as the records give them.
    rc_json, rows, _ = report_json(win_path(records))
    check(rc_json == 1 and rows[-1]["kind"] == "totals" and rows[-1]["left_out"] == 3, "JSON totals: %r" % rows[-1:])
    machines = rows[:-1]
    check([r["host"] for r in machines] == ["files-03", "DB-02", "web-01"], "JSON rows: %r" % machines)
    by_host = {r["host"]: r for r in machines}
    files03 = by_host.get("files-03", {})
    check(files03.get("found") == worms and files03.get("on_disk") == worms and files03.get("exit") == 1
          and files03.get("attention") == "still on disk" and files03.get("interrupted") is False,
          "files-03 in JSON: %r" % files03)
    check(by_host.get("DB-02", {}).get("file") == win_path(os.path.join(records, "db-02-b.json")),
          "db-02's latest record counts: %r" % by_host.get("DB-02"))
    rc_csv, out, _ = run(report, "--csv", win_path(records))
    csv_rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
    check(rc_csv == 1 and [(r["host"], int(r["found"]), int(r["on_disk"]), r["file"]) for r in csv_rows]
          == [(r["host"], r["found"], r["on_disk"], r["file"]) for r in machines], "CSV rows as JSON's: %r" % csv_rows)

    # --all: db-02's earlier run (found and removed) follows its latest.
    rc, rows, _ = report_json("--all", win_path(records))
    shown = [(r["host"], r["latest"], r["removed"]) for r in rows[:-1]]
    check(shown == [("files-03", True, 0), ("DB-02", True, 0), ("db-02", False, worms), ("web-01", True, 0)],
          "--all: %r" % shown)
    check(rows[-1]["machines"] == 3, "--all counts each machine once: %r" % rows[-1])
    rc, out, _ = run(report, "--all", win_path(records))
    check(b"older record" in out, "--all marks the older record in the table")

    # A run's hosts: those expected without a record come first, by name,
    # with what the list said; exit 1. Names match the records' without
    # regard to case, by their first label, or by the record file's name.
    expect_file = os.path.join(work, "expected.txt")
    with open(expect_file, "wb") as f:
        f.write(b"# hosts of the run\r\nDB-02.example.net\r\nzz-gone\tunreachable: Connection refused\r\n\r\n"
                b"web-01.json\r\n")
    args = ["--expect", "files-03", "--expect=missing-7", "--expect-file", win_path(expect_file), win_path(records)]
    rc, out, err = run(report, *args)
    lines = out.decode("utf-8").splitlines()
    not_reached = [["missing-7", "not reached"], ["zz-gone", "not reached: unreachable: Connection refused"]]
    check(rc == 1 and [l.split(None, 1) for l in lines[1:3]] == not_reached
          and [l.split()[0] for l in lines[3:6]] == ["files-03", "DB-02", "web-01"]
          and "; 2 not reached; " in lines[-1], "expected hosts: exit %d %r" % (rc, lines))
    rc, rows, _ = report_json(*args)
    check([(r["kind"], r["host"], r.get("why")) for r in rows[:2]] ==
          [("not_reached", "missing-7", ""), ("not_reached", "zz-gone", "unreachable: Connection refused")]
          and rows[-1].get("not_reached") == 2, "expected hosts in JSON: %r" % rows)
    # Records started before the run are not the run's: named on stderr,
    # their hosts not reached.
    latest = by_host.get("DB-02", {}).get("started", "")
    rc, out, err = run(report, "--since", latest, "--expect", "files-03", win_path(records))
    lines = out.decode("utf-8").splitlines()
    check(rc == 1 and lines[1] == "files-03  not reached: its record started before this run (%s)"
          % by_host.get("files-03", {}).get("started") and [l.split()[0] for l in lines[2:-1]] == ["DB-02"],
          "--since: exit %d %r" % (rc, lines))
    check(sorted(l.split(": ")[1] for l in err.splitlines() if "before --since" in l)
          == sorted(win_path(os.path.join(records, n)) for n in ("web-01.json", "files-03.json", "db-02-a.json")),
          "--since names the earlier records: %r" % err)
    # A list that is not one is refused, naming it; no table.
    for bad, words in ((scanner, ": line 1 "), (os.path.join(work, "missing.txt"), "cannot be read")):
        rc, out, err = run(report, "--expect-file", win_path(bad), win_path(records))
        check(rc == 2 and out == b"" and err.startswith("torvane-report: %s: " % win_path(bad)) and words in err,
              "--expect-file %s: exit %d %r" % (bad, rc, err))

    # CSV: names and paths from other machines that a spreadsheet would run
    # as formulas are written as text.
    formula = os.path.join(work, "formula")
    os.makedirs(formula)
    shutil.copy(os.path.join(records, "web-01.json"), os.path.join(formula, "=1+2.json"))
    data = open(os.path.join(formula, "=1+2.json"), "rb").read().replace(b'"host":"web-01"', b'"host":"@SUM(A1)"')
    open(os.path.join(formula, "=1+2.json"), "wb").write(data)
    rc, out, _ = run(report, "--csv", "--expect", "-2+3", win_path(formula))
    cells = [l.split(",")[0] for l in out.decode("utf-8").split("\r\n")[1:3]]
    check(rc == 1 and cells == ["'-2+3", "'@SUM(A1)"], "CSV cells as text: %r" % out)

    # Exit statuses: all well; only files left out; a missing path.
    rc, _, err = run(report, win_path(os.path.join(records, "web-01.json")),
                     win_path(os.path.join(records, "db-02-b.json")))
    check(rc == 0 and err == "", "clean machines: exit 0 (got %d, %r)" % (rc, err))
    rc, out, err = run(report, win_path(os.path.join(records, "cut.json")))
    check(rc == 2 and "no record found" in err, "nothing but a file cut short: exit 2 (got %d, %r)" % (rc, err))
    missing = os.path.join(work, "missing")
    rc, _, err = run(report, win_path(missing), win_path(os.path.join(records, "web-01.json")))
    check(rc == 2 and err.startswith("torvane-report: %s: " % win_path(missing)),
          "a missing path is named, exit 2 (got %d, %r)" % (rc, err))
    for args in ([], ["--json", "--csv", win_path(records)], ["--nope", win_path(records)],
                 [win_path(records), "--expect"], ["--since", "yesterday", win_path(records)],
                 ["--since=2026-12-15T09:00:00Z", "--since=2026-12-15T09:00:00Z", win_path(records)]):
        rc, out, err = run(report, *args)
        check(rc == 2 and re.fullmatch(r"torvane-report: [^\n]+ \(see torvane-report --help\)\r?\n", err)
              and out == b"", "usage error, one line, for %r: %r" % (args, err))
    rc, out, _ = run(report, "--help")
    check(rc == 0 and b"--all" in out and b"--expect-file" in out and b"Exit status" in out, "--help")
finally:
    if own_prefix:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=own_prefix))
    shutil.rmtree(work, ignore_errors=True)

print("report test:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
