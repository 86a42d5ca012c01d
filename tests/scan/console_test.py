#!/usr/bin/env python3
"""End-to-end checks of torvane-scan on a generated tree.

usage: console_test.py SCANNER SAMPLE_TOOL [EMULATOR]

SAMPLE_TOOL is torvane-make-demo (native); the scanner may be a Windows
build run through EMULATOR (tests/wine/run.sh).
"""
import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile

scanner, make_demo = sys.argv[1], sys.argv[2]
emulator = sys.argv[3:] or []
windows = bool(emulator)
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(*args):
    p = subprocess.run(emulator + [scanner, *args], capture_output=True)
    return p.returncode, p.stdout, p.stderr


def win_path(path):
    # Wine maps the Unix root to drive Z:.
    return "Z:" + path.replace("/", "\\") if windows else path


work = tempfile.mkdtemp(prefix="tv-console-")
try:
    demo = os.path.join(work, "demo")
    subprocess.run([make_demo, demo], check=True)
    clean = os.path.join(work, "clean")
    os.makedirs(clean)
    with open(os.path.join(clean, "a.txt"), "w") as f:
        f.write("clean\n")
    # A name that needs escaping (Windows names cannot hold quotation marks,
    # backslashes or tabs: there the separators are escaped), and (POSIX)
    # one that is not UTF-8.
    odd_name = "中文 odd&name.exe" if windows else 'odd "quoted" \\ name\t.exe'
    odd = os.path.join(demo, odd_name)
    shutil.copy(os.path.join(demo, "tools", "updater.exe"), odd)
    raw = None
    if not windows:
        raw = os.path.join(demo.encode(), b"raw-\xff\xfe.exe")
        shutil.copy(os.path.join(demo, "tools", "updater.exe"), raw)

    # Readable output, exit status 1 when something is found.
    rc, out, err = run(win_path(demo))
    check(rc == 1, "exit 1 with detections (got %d)" % rc)
    lines = out.decode("utf-8", "surrogateescape").splitlines()
    check(lines[-1] == "scanned %d files, found %d" % (11 if raw else 10, 6 if raw else 5),
          "summary line: %r" % lines[-1:])
    check(all(l.startswith("Trojan.Morvex.Gen: ") for l in lines[:-1]), "detection lines")
    check(err == b"", "nothing on stderr without a terminal: %r" % err[:200])

    # JSON: every line parses; paths round-trip to the very file names.
    rc, out, err = run("--json", win_path(demo))
    check(rc == 1, "--json exit 1")
    events = []
    for line in out.split(b"\n")[:-1]:
        try:
            line.decode("utf-8")  # strict: the output is valid UTF-8
            events.append(json.loads(line))
        except ValueError as e:
            check(False, "JSON line %r: %s" % (line, e))
    detections = [e for e in events[:-1] if e.get("event") == "detection"]
    check(all(e["name"] == "Trojan.Morvex.Gen" for e in detections), "detection names")
    check(events[-1] == {"event": "summary", "scanned": 11 if raw else 10, "found": 6 if raw else 5},
          "summary object: %r" % events[-1:])
    paths = {e["path"] for e in detections}
    check(win_path(odd) in paths, "escaped name round-trips")
    if raw:
        check(os.fsdecode(raw) in paths, "non-UTF-8 name round-trips as surrogate escapes")
        check(os.fsencode(os.fsdecode(raw)) == raw, "surrogate escape gives the bytes back")

    # Nothing found: 0; a single file; a missing path counts nothing.
    rc, out, _ = run("--json", win_path(clean))
    check(rc == 0 and json.loads(out.splitlines()[-1])["found"] == 0, "clean tree exits 0")
    rc, out, _ = run("--json", win_path(os.path.join(demo, "system", "service.exe")))
    check(rc == 1 and json.loads(out.splitlines()[-1]) == {"event": "summary", "scanned": 1, "found": 1},
          "single file")
    rc, out, _ = run("--json", win_path(os.path.join(work, "missing")))
    check(rc == 0 and json.loads(out.splitlines()[-1])["scanned"] == 0, "missing path")

    # Usage errors: 2, a message and the usage text on stderr.
    for args in ([], ["--nope", demo]):
        rc, out, err = run(*args)
        check(rc == 2 and b"usage: torvane-scan" in err and out == b"", "usage error for %r" % args)
    rc, out, _ = run("--help")
    check(rc == 0 and b"--json" in out and b"--sweep" in out and b"--log" in out and b"Exit status" in out,
          "--help")
    if not windows:
        rc, _, err = run("--sweep", demo)
        check(rc == 2 and b"--sweep" in err, "--sweep refused where there is nothing to sweep")

    # With a terminal on stderr: a progress line there, refreshed in place.
    if not windows:
        pid, fd = pty.fork()
        if pid == 0:
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.execv(scanner, [scanner, demo])
        seen = b""
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        _, status = os.waitpid(pid, 0)
        check(os.WEXITSTATUS(status) == 1, "exit 1 under a terminal")
        check(b"\rscanned " in seen and b", found " in seen, "progress line on a terminal: %r" % seen[:200])
finally:
    shutil.rmtree(work, ignore_errors=True)

print("console test:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
