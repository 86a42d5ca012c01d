#!/usr/bin/env python3
"""The process sweep under Wine: three running instances of a small program
whose image carries a code signature at its file offset are all ended,
reported and logged; with --remove their one image file goes into the
recycle bin once (the other two find it gone and are not counted).

usage: sweep_test.py SWEEP_TARGET_EXE SCANNER_EXE RUN_SH
The code signatures come from tv-make-pe ($TV_MAKE_PE), which prints the
detector's own table.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from script_checks import check, failures, plant_signature  # noqa: E402

target, scanner, run_sh = sys.argv[1:4]

# The worm's code signatures (file offset, hex bytes); the test writes the
# first that fits inside the program's filler block.
_fields = subprocess.run([os.environ["TV_MAKE_PE"], "signatures"], check=True,
                         capture_output=True, text=True).stdout.split()
SIGNATURES = [(int(_fields[i]), _fields[i + 1]) for i in range(0, len(_fields), 2)]


work = tempfile.mkdtemp(prefix="tv-sweep-")
# Wine's recycle bin is the freedesktop.org trash of XDG_DATA_HOME.
env = dict(os.environ, LANG="zh_CN.UTF-8", XDG_DATA_HOME=os.path.join(work, "xdg"))
os.makedirs(env["XDG_DATA_HOME"])
procs = []
standin = None
try:
    image = plant_signature(open(target, "rb").read(), SIGNATURES)
    check(image is not None, "a signature fits in the filler block")
    worm = os.path.join(work, "morvex_sample.exe")
    open(worm, "wb").write(image or b"")
    bindir = os.path.join(work, "bin")
    os.makedirs(bindir)
    shutil.copy(scanner, bindir)  # the log goes beside the scanner
    empty = os.path.join(work, "empty")
    os.makedirs(empty)

    def start(exe, marker):
        return subprocess.Popen([run_sh, exe, "Z:" + marker.replace("/", "\\")], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_ready(markers):
        deadline = time.time() + 90
        while time.time() < deadline and not all(os.path.exists(m) for m in markers):
            time.sleep(0.1)

    # A clean copy first: it brings up Wine's own processes, which then take
    # the first places of the snapshot that the sweep passes over.
    standin = subprocess.Popen([run_sh, target, "Z:" + os.path.join(work, "standin").replace("/", "\\")],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_ready([os.path.join(work, "standin")])
    ready = [os.path.join(work, "ready%d" % i) for i in range(3)]
    for marker in ready:
        procs.append(start(worm, marker))
    wait_ready(ready)
    check(all(p.poll() is None for p in procs), "three instances running")

    t0 = time.time()
    out = subprocess.run([run_sh, os.path.join(bindir, os.path.basename(scanner)),
                          "--sweep", "--log", "--json", "--remove", "Z:" + empty.replace("/", "\\")],
                         env=env, capture_output=True, timeout=120)
    print("scanner took %.1f s" % (time.time() - t0))
    check(out.returncode == 1, "scanner exit 1 (got %d)" % out.returncode)
    events = [json.loads(l) for l in out.stdout.splitlines()]
    rows = [e for e in events if e["event"] == "detection"]
    check(len(rows) == 3, "three rows: %r" % rows)
    check(all(e["path"].lower().endswith("\\morvex_sample.exe") for e in rows), "rows name the image")
    check(events[-1]["found"] == 3, "nVirusFound rose by three: %r" % events[-1:])
    ended = [e for e in events if e["event"] == "process_ended"]
    check(len(ended) == 3 and len({e["pid"] for e in ended}) == 3 and
          all(isinstance(e["pid"], int) and e["pid"] > 0 for e in ended),
          "three process_ended events with their ids: %r" % ended)
    for i, e in enumerate(events):
        if e["event"] == "process_ended":
            check(events[i - 1]["event"] == "detection" and events[i - 1]["path"] == e["path"],
                  "an ended process follows its detection: %r" % events[i - 1:i + 1])
    removed = [e for e in events if e["event"] == "removed"]
    check(len(removed) == 1 and events[-1].get("removed") == 1,
          "the one image removed once, the others found it gone: %r" % events)
    check(not os.path.exists(worm), "the image has left its folder")
    trashed = os.listdir(os.path.join(work, "xdg", "Trash", "files")) if os.path.isdir(
        os.path.join(work, "xdg", "Trash", "files")) else []
    check(trashed == ["morvex_sample.exe"], "the image is in Wine's recycle bin: %r" % trashed)

    deadline = time.time() + 15
    for p in procs:
        try:
            p.wait(timeout=max(0.1, deadline - time.time()))
        except subprocess.TimeoutExpired:
            check(False, "an instance still runs")
    check(all(p.returncode is not None for p in procs), "all three ended")
    print("instances ended after %.1f s" % (time.time() - t0))

    logs = [f for f in os.listdir(bindir) if f.startswith("AntiVirusLog_")]
    check(len(logs) == 1, "one log beside the scanner: %r" % logs)
    if logs:
        lines = open(os.path.join(bindir, logs[0]), "rb").read().split(b"\r\n")[:-1]
        texts = [l[20:].decode("gbk") for l in lines]
        removal = "删除病毒文件 Z:" + worm.replace("/", "\\")
        check(texts[:3] == ["结束病毒进程:morvex_sample.exe"] * 3 and texts[3:] == [removal],
              "three termination lines and one removal line in GBK: %r" % texts)
finally:
    for p in procs + ([standin] if standin else []):
        if p.poll() is None:
            p.kill()
    shutil.rmtree(work, ignore_errors=True)

print("sweep test:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
