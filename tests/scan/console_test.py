#!/usr/bin/env python3
"""End-to-end checks of torvane-scan on generated trees: output and JSON,
the summary's record of the run and --report, exit status table, messages
for paths that cannot be scanned, --jobs giving the same output as one job,
--remove into the trash, Ctrl+C.

usage: console_test.py SCANNER SAMPLE_TOOL [EMULATOR]

SAMPLE_TOOL is torvane-make-demo (native); the scanner may be a Windows
build run through EMULATOR (tests/wine/run.sh; one prefix serves the whole
script).
"""
import calendar
import fcntl
import json
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from script_checks import check, failures, win_path as shared_win_path  # noqa: E402

scanner, make_demo = sys.argv[1], sys.argv[2]
emulator = sys.argv[3:] or []
windows = bool(emulator)


def run(*args, exe=None, env=None, prefix=()):
    p = subprocess.run(list(prefix) + emulator + [exe or scanner, *args], capture_output=True, env=env)
    return p.returncode, p.stdout, p.stderr


def masked(out):
    """The output with its timing fields (which differ run to run) masked."""
    out = re.sub(rb"in [0-9]+\.[0-9]{3} s \([0-9]+ files/s\)", b"in S s (F files/s)", out)
    out = re.sub(rb'"started":"[0-9T:Z-]{20}"', b'"started":T', out)
    return re.sub(rb'"seconds":[0-9]+\.[0-9]{3}', b'"seconds":S', out)


def summary(out):
    return json.loads(out.splitlines()[-1])


def check_record(summary_line, rc, before, after, what):
    """The summary's record fields: this machine's name, the start time in
    UTC within the run, the version, and the exit status the run returned.
    Takes them out of summary_line."""
    host = summary_line.pop("host", None)
    started = summary_line.pop("started", "")
    version = summary_line.pop("version", "")
    status = summary_line.pop("exit", None)
    # Wine gives the host's own name (in its own case).
    check(isinstance(host, str) and host.lower() == socket.gethostname().lower(),
          "%s: host %r" % (what, host))
    try:
        stamp = calendar.timegm(time.strptime(started, "%Y-%m-%dT%H:%M:%SZ"))
    except ValueError:
        stamp = None
    check(stamp is not None and int(before) - 1 <= stamp <= after + 1,
          "%s: start time in UTC within the run: %r" % (what, started))
    check(re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+", version or "") is not None,
          "%s: version %r" % (what, version))
    check(status == rc, "%s: the summary's exit status %r is the run's %d" % (what, status, rc))


def report_file(demo, clean):
    """--report FILE: the JSON lines to FILE whatever standard output is,
    the file made anew; a FILE that cannot be written stops the run before
    anything is scanned."""
    report = os.path.join(work, "report.json")
    with open(report, "w") as f:
        f.write("an older file's text, longer than nothing\n" * 100)
    rc, out, err = run("--json", "--report", win_path(report), win_path(demo))
    check(rc == 1 and open(report, "rb").read() == out, "--json --report: the file holds standard output")
    # Without --json standard output is as without --report.
    rc_text, text, _ = run(win_path(demo))
    rc, out, err = run("--report=" + win_path(report), win_path(demo))
    check(rc == rc_text and masked(out) == masked(text), "--report leaves readable output as it was")
    lines = open(report, "rb").read().splitlines()
    check(len(lines) == len(text.splitlines()) and json.loads(lines[-1])["exit"] == rc,
          "--report without --json: a JSON line per event and the summary: %r" % lines[-1:])

    missing = os.path.join(work, "no-such-folder", "r.json")
    rc, out, err = run("--json", "--report", win_path(missing), win_path(clean))
    lead = "torvane-scan: --report %s: " % win_path(missing)
    err_text = err.decode("utf-8", "replace")
    check(rc == 2 and out == b"" and err_text.startswith(lead) and len(err_text.strip()) > len(lead)
          and err_text.count("\n") == 1, "an unwritable FILE: exit 2, one line naming it and why: %r" % err)
    if os.path.exists("/dev/full") and not windows:
        # A record that stops being written (a full disk) is said at the
        # end; the scan and its exit status are as they were.
        rc, out, err = run("--json", "--report", "/dev/full", demo)
        check(rc == 1 and summary(out)["exit"] == 1
              and err == b"torvane-scan: --report /dev/full: not all of the record could be written\n",
              "a full disk under --report FILE is said once, at the end: %d %r" % (rc, err))
    for args in (["--report"], ["--report=", win_path(clean)],
                 ["--report", win_path(report), "--report", win_path(report), win_path(clean)]):
        rc, out, err = run(*args)
        check(rc == 2 and usage_error(err) and out == b"", "usage error for %r: %r" % (args, err))


def win_path(path):
    return shared_win_path(path, windows)


def usage_error(err):
    """One line naming the fault and pointing to --help, not the help text."""
    return re.fullmatch(rb"torvane-scan: [^\n]+ \(see torvane-scan --help\)\r?\n", err) is not None


def set_immutable(path, on):
    """chattr +i / -i; False where the file system has no such attribute."""
    return subprocess.run(["chattr", "+i" if on else "-i", path], capture_output=True).returncode == 0


def exit_status_table(demo, clean, demo_found):
    """The exit status table, row by row, with the messages for PATHs that
    cannot be scanned; the other PATHs are still scanned."""
    missing = os.path.join(work, "missing")
    not_a_folder = os.path.join(clean, "a.txt", "x")
    # A folder whose walk pattern (path, separator, *.*) reaches 260 characters.
    too_long = os.path.join(work, "long")
    while len(win_path(too_long)) < 256:
        too_long = os.path.join(too_long, "d" * min(40, 256 - len(win_path(too_long)) - 1 or 1))
    os.makedirs(too_long)
    shutil.copy(os.path.join(demo, "tools", "updater.exe"), too_long)
    rows = [
        # (name, PATHs, status, found, words on stderr)
        ("clean tree", [clean], 0, 0, []),
        ("detections", [demo], 1, demo_found, []),
        ("missing path, clean tree", [missing, clean], 2, 0, [missing]),
        ("missing path, detections", [missing, demo], 1, demo_found, [missing]),
        ("path below a file", [not_a_folder, clean], 2, 0, [not_a_folder]),
        ("only a missing path", [missing], 2, 0, [missing]),
        ("folder too long to walk, holding a detection", [too_long, clean], 2, 0, [too_long]),
    ]
    for name, paths, status, found, words in rows:
        rc, out, err = run("--json", *map(win_path, paths))
        check(rc == status, "%s: exit %d (got %d)" % (name, status, rc))
        check(summary(out)["found"] == found, "%s: found %d (got %r)" % (name, found, summary(out)))
        check(summary(out)["exit"] == rc, "%s: the summary's exit status is the run's" % name)
        err_lines = err.decode("utf-8", "replace").splitlines()
        check(len(err_lines) == len(words), "%s: one stderr line per bad PATH: %r" % (name, err_lines))
        for word, line in zip(words, err_lines):
            lead = "torvane-scan: %s: " % win_path(word)
            check(line.startswith(lead) and len(line.strip()) > len(lead),
                  "%s: the line names the PATH and a reason: %r" % (name, line))
    # The other PATHs are scanned in full: the clean tree's one file counts.
    rc, out, _ = run("--json", win_path(missing), win_path(clean))
    check(summary(out)["scanned"] == 1, "the PATH after a missing one is scanned: %r" % summary(out))

    if windows or os.geteuid() != 0 or not shutil.which("setpriv"):
        print("note: the unreadable folder rows need root and setpriv on Linux; left out")
    else:
        # Permissions do not stop root: an unprivileged user meets the
        # folder it may not open.
        locked = os.path.join(work, "locked")
        os.makedirs(locked)
        os.chmod(locked, 0)
        for d in (work, clean, demo):
            os.chmod(d, 0o755)
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        rc, out, err = run("--json", locked, clean, prefix=nobody)
        check(rc == 2 and b"Permission denied" in err and locked.encode() in err,
              "unreadable folder: exit 2 and its reason (got %d, %r)" % (rc, err))
        check(summary(out)["scanned"] == 1, "after an unreadable folder the next PATH is scanned")
        rc, out, err = run("--json", locked, demo, prefix=nobody)
        check(rc == 1 and summary(out)["found"] == demo_found, "unreadable folder, detections elsewhere: exit 1")


def make_tree(root, shape, worm, clean_image):
    """Trees for --jobs: (shape) flat, deep, one huge folder, and detections
    first and last in the walk's order."""
    def put(path, kind):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(worm if kind == "worm" else clean_image if kind == "clean" else b"plain text\n" * 40)

    if shape == "flat":
        for i in range(600):
            put(os.path.join(root, "f%d.exe" % i), "worm" if i % 41 == 7 else "clean" if i % 2 else "text")
    elif shape == "deep":
        folder = root
        for d in range(25):
            folder = os.path.join(folder, "level%d" % d)
            for i in range(8):
                put(os.path.join(folder, "f%d.dll" % i), "worm" if (d * 8 + i) % 17 == 3 else "clean")
    elif shape == "one huge folder":
        for i in range(4000):
            put(os.path.join(root, "big", "f%d.bin" % i), "worm" if i % 397 == 100 else "text")
        put(os.path.join(root, "after", "w.exe"), "worm")
    elif shape == "detections first and last":
        for i in range(500):
            put(os.path.join(root, "f%d.exe" % i), "clean")
        order = walk_order(root)
        put(os.path.join(root, order[0]), "worm")  # rewritten in place: the order stays
        put(os.path.join(root, order[-1]), "worm")


def walk_order(folder):
    """The files of a folder in the order the scanner's directory search
    lists them (under Wine, Wine's order)."""
    if not windows:
        return os.listdir(folder)
    p = subprocess.run(emulator + ["cmd", "/c", "dir", "/b", "/a-d", win_path(folder)], capture_output=True)
    return [l for l in p.stdout.decode("utf-8", "replace").splitlines() if l.strip()]


def log_texts(folder):
    """The lines of the one log in a folder, without their time stamps."""
    logs = [f for f in os.listdir(folder) if f.startswith("AntiVirusLog_")]
    if len(logs) != 1:
        return None
    data = open(os.path.join(folder, logs[0]), "rb").read()
    return [l[20:] for l in data.split(b"\r\n")[:-1]]


def jobs_give_the_same_output(demo):
    worm = open(os.path.join(demo, "tools", "updater.exe"), "rb").read()
    clean_image = open(os.path.join(demo, "tools", "clean_tool.exe"), "rb").read()
    for shape in ("flat", "deep", "one huge folder", "detections first and last"):
        root = os.path.join(work, "jobs", shape.replace(" ", "_"))
        make_tree(root, shape, worm, clean_image)
        results = {}
        for jobs in ("1", "4"):
            for mode in ([], ["--json"]):
                bindir = os.path.join(work, "bin-%s-%s-%d" % (shape.replace(" ", "_"), jobs, len(mode)))
                os.makedirs(bindir)
                exe = os.path.join(bindir, os.path.basename(scanner))
                shutil.copy(scanner, exe)  # the log goes beside the scanner
                rc, out, err = run("--log", "--jobs", jobs, *mode, win_path(root), exe=exe)
                results[(jobs, len(mode))] = (rc, masked(out), err, log_texts(bindir))
                if mode:
                    last = summary(out)
        one, four = results[("1", 1)], results[("4", 1)]
        found = last["found"]
        check(found >= 2, "%s: the tree has detections (%d)" % (shape, found))
        check(one[3] is not None and len(one[3]) == found, "%s: one log line per detection" % shape)
        for mode in (0, 1):
            check(results[("1", mode)] == results[("4", mode)],
                  "%s: --jobs 4 gives what --jobs 1 gives (%s)" % (shape, "JSON" if mode else "text"))
        if shape == "detections first and last":
            detections = [json.loads(l)["path"] for l in four[1].splitlines()[:-1]]
            names = walk_order(root)
            check([os.path.basename(p.replace("\\", "/")) for p in detections] == [names[0], names[-1]],
                  "the first and the last file are reported, in that order: %r" % detections)


def make_link(target, link):
    """A link to a folder, made on the host's side: Wine (8) makes no
    junctions or links itself, and shows a host's link as the folder it
    leads to, as a rescue system shows a Windows disk's junctions."""
    os.symlink(target, link)
    return os.path.isdir(link)


def links_walked_once(demo):
    """A tree whose links lead back into it (a link to its own folder, one
    to its parent, two to one folder, one to a file): each folder walked
    once, each file counted once, one link_skipped event per way not taken,
    the same output for --jobs 1 and --jobs 4."""
    worm = open(os.path.join(demo, "tools", "updater.exe"), "rb").read()
    root = os.path.join(work, "links")
    for rel, data in (("a/f.exe", b"plain\n"), ("a/b/g.exe", b"plain\n"), ("shared/w.exe", worm)):
        os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
        with open(os.path.join(root, rel), "wb") as f:
            f.write(data)
    links = [("a", "a/self"), ("a", "a/b/up"), ("shared", "a/twin1"), ("shared", "a/b/twin2")]
    for target, link in links:
        if not make_link(os.path.join(root, target), os.path.join(root, link)):
            check(False, "folder link %s could be made" % link)
            return
    os.symlink(os.path.join(root, "a", "f.exe"), os.path.join(root, "a", "b", "file_link.exe"))
    outputs = {}
    for jobs in ("1", "4"):
        rc, out, err = run("--json", "--jobs", jobs, win_path(root))
        outputs[jobs] = masked(out)
        events = [json.loads(l) for l in out.splitlines()]
        skipped = [e["path"] for e in events if e["event"] == "link_skipped"]
        detections = [e["path"] for e in events if e["event"] == "detection"]
        last = events[-1] if events else {}
        check(rc == 1 and len(detections) == 1, "links, --jobs %s: the worm found once (%d, %r)" % (jobs, rc, detections))
        check(last.get("scanned") == 4 and last.get("links_skipped") == 4,
              "links, --jobs %s: each file counted once, four links skipped: %r" % (jobs, last))
        shared_ways = [win_path(os.path.join(root, p)) for p in ("shared", "a/twin1", "a/b/twin2")]
        check(sorted(skipped) == sorted(set(skipped)) and
              {win_path(os.path.join(root, p)) for p in ("a/self", "a/b/up")} <= set(skipped) and
              len(set(shared_ways) & set(skipped)) == 2,
              "links, --jobs %s: self, up and two of the three ways to shared are skipped: %r" % (jobs, skipped))
    check(outputs["1"] == outputs["4"], "links: --jobs 4 gives what --jobs 1 gives")
    rc, out, _ = run(win_path(root))
    check(b", skipped 4 links to folders already scanned in " in out, "the readable summary counts the links: %r" % out)


def links_to_nothing(demo):
    """Links whose target is missing (one that was a folder, one that was a
    file) are not read: a line on stderr names each, they are not counted,
    and the rest of the tree is scanned as before, for --jobs 1 and 4."""
    root = os.path.join(work, "nowhere")
    os.makedirs(os.path.join(root, "sub"))
    shutil.copy(os.path.join(demo, "tools", "updater.exe"), os.path.join(root, "sub", "w.exe"))
    os.symlink(os.path.join(root, "gone-folder"), os.path.join(root, "to-folder"))
    os.symlink(os.path.join(root, "gone.exe"), os.path.join(root, "sub", "to-file.exe"))
    for jobs in ("1", "4"):
        rc, out, err = run("--json", "--jobs", jobs, root)
        last = summary(out) if out else {}
        check(rc == 1 and last.get("scanned") == 1 and last.get("found") == 1,
              "links to nothing, --jobs %s: only the worm is counted (%d, %r)" % (jobs, rc, last))
        for link in ("to-folder", "sub/to-file.exe"):
            line = ("torvane-scan: %s: not read: the link leads nowhere\n" % os.path.join(root, link)).encode()
            check(err.count(line) == 1, "links to nothing, --jobs %s: %s said not read: %r" % (jobs, link, err))


def trash_entries(trash=None):
    """{original path: (file in the trash, deletion time)} from the .trashinfo
    files of a trash folder (default: the home trash)."""
    trash = trash or os.path.join(xdg, "Trash")
    entries = {}
    info_dir = os.path.join(trash, "info")
    if not os.path.isdir(info_dir):
        return entries
    for name in os.listdir(info_dir):
        text = open(os.path.join(info_dir, name), "rb").read().decode("ascii")
        fields = dict(l.split("=", 1) for l in text.splitlines()[1:] if "=" in l)
        check(text.startswith("[Trash Info]\n"), "trashinfo header: %r" % text)
        check(re.fullmatch(r"[A-Za-z0-9/%._~-]*", fields.get("Path", "")) is not None,
              "the original path is URL-encoded: %r" % fields.get("Path"))
        original = urllib.parse.unquote_to_bytes(fields.get("Path", ""))
        stamp = time.mktime(time.strptime(fields.get("DeletionDate", ""), "%Y-%m-%dT%H:%M:%S"))
        entries[original] = (os.path.join(trash, "files", name[:-len(".trashinfo")]), stamp)
    return entries


def remove_into_the_trash(demo):
    """--remove: detections land in the trash with their original path and
    time; a file that cannot be moved stays, is reported, and gives exit 3;
    the log gets the dialog's removal line for each file removed."""
    worm = open(os.path.join(demo, "tools", "updater.exe"), "rb").read()
    root = os.path.join(work, "remove")
    names = ["plain.exe", "with space & 100%.exe", "病毒样本.exe", "stuck.exe"]
    os.makedirs(os.path.join(root, "sub"))
    for name in names:
        with open(os.path.join(root, "sub", name), "wb") as f:
            f.write(worm)
    with open(os.path.join(root, "clean.txt"), "w") as f:
        f.write("clean\n")
    stuck = os.path.join(root, "sub", "stuck.exe")
    immutable = set_immutable(stuck, True)
    if not immutable:
        print("note: no immutable attribute here; the failed removal row is left out")
    bindir = os.path.join(work, "bin-remove")
    os.makedirs(bindir)
    exe = os.path.join(bindir, os.path.basename(scanner))
    shutil.copy(scanner, exe)

    before = time.time()
    rc, out, err = run("--remove", "--log", "--json", "--jobs", "3", win_path(root), exe=exe)
    after = time.time()
    events = [json.loads(l) for l in out.splitlines()]
    removed = [e["path"] for e in events if e["event"] == "removed"]
    failed = [e for e in events if e["event"] == "remove_failed"]
    expect_removed = [n for n in names if n != "stuck.exe" or not immutable]
    check(sorted(os.path.basename(p.replace("\\", "/")) for p in removed) == sorted(expect_removed),
          "removed events: %r" % removed)
    check(rc == (3 if immutable else 1), "exit %d with a file left (got %d)" % (3 if immutable else 1, rc))
    check(summary(out).get("removed") == len(expect_removed), "summary counts the removed: %r" % summary(out))
    # Each detection line comes just before its removal line.
    for i, e in enumerate(events[:-1]):
        if e["event"] in ("removed", "remove_failed"):
            check(events[i - 1] == {"event": "detection", "path": e["path"], "name": "Trojan.Morvex.Gen"},
                  "removal follows its detection: %r" % events[i - 1:i + 1])
    if immutable:
        check(len(failed) == 1 and failed[0]["path"] == win_path(stuck) and failed[0]["reason"],
              "remove_failed with a reason: %r" % failed)
        check(os.path.exists(stuck), "the file that could not be moved stays")
    entries = trash_entries()
    for name in expect_removed:
        path = os.path.join(root, "sub", name)
        check(not os.path.exists(path), "%s is gone from its folder" % name)
        entry = entries.get(path.encode())
        check(entry is not None, "%s has a .trashinfo naming its original path" % name)
        if entry:
            check(open(entry[0], "rb").read() == worm, "%s is in the trash, whole" % name)
            check(before - 1 <= entry[1] <= after + 1, "%s: deletion date within the run" % name)
    texts = log_texts(bindir) or []
    removal_lines = [t for t in texts if t.startswith("删除病毒文件 ".encode("gbk" if windows else "utf-8"))]
    check(len(removal_lines) == len(expect_removed), "one log line per removal: %r" % texts)

    if immutable:
        set_immutable(stuck, False)
        rc, out, _ = run("--remove", "--json", win_path(root))
        check(rc == 1 and summary(out).get("removed") == 1 and not os.path.exists(stuck),
              "once movable, the file goes and the exit is 1 (got %d)" % rc)
    rc, out, _ = run("--remove", "--json", win_path(root))
    check(rc == 0 and summary(out)["found"] == 0, "nothing left: exit 0 (got %d)" % rc)


def remove_on_its_own_mount(demo):
    """--remove on a file system of its own (a Windows disk mounted on a
    rescue system): the file goes to that mount's trash, $topdir/.Trash-$uid,
    whose .trashinfo names it relative to the mount, not to the home trash
    on another file system."""
    if os.geteuid() != 0 or not shutil.which("mkfs.ext4"):
        print("note: the trash of another mount needs root and mkfs.ext4; left out")
        return
    image = os.path.join(work, "disk.img")
    mnt = os.path.join(work, "mnt")
    os.makedirs(mnt)
    with open(image, "wb") as f:
        f.truncate(8 << 20)
    made = subprocess.run(["mkfs.ext4", "-q", "-F", image], capture_output=True).returncode == 0
    if not made or subprocess.run(["mount", "-o", "loop", image, mnt], capture_output=True).returncode != 0:
        print("note: no loop mount here; the trash of another mount is left out")
        return
    try:
        os.makedirs(os.path.join(mnt, "Windows", "Temp"))
        victim = os.path.join(mnt, "Windows", "Temp", "病毒 1.exe")
        shutil.copy(os.path.join(demo, "tools", "updater.exe"), victim)
        home_before = set(trash_entries())
        before = time.time()
        rc, out, err = run("--remove", "--json", mnt)
        after = time.time()
        check(rc == 1 and summary(out).get("removed") == 1, "removed on its own mount: %d %r %r" % (rc, out, err))
        check(not os.path.exists(victim), "the file is gone from its folder")
        entries = trash_entries(os.path.join(mnt, ".Trash-%d" % os.getuid()))
        entry = entries.get(os.path.relpath(victim, mnt).encode())
        check(entry is not None, "the mount's trash names the file relative to the mount: %r" % entries)
        if entry:
            check(os.path.exists(entry[0]), "the file is in the mount's trash")
            check(before - 1 <= entry[1] <= after + 1, "deletion date within the run")
        check(set(trash_entries()) == home_before, "nothing went to the home trash")
    finally:
        subprocess.run(["umount", mnt], capture_output=True)


def ctrl_c_during_a_parallel_scan():
    """Ctrl+C while four jobs check a large tree: the summary of what was
    done, nothing counted twice, exit status by the table. The interrupt
    goes to the whole process group, as a terminal sends it."""
    root = os.path.join(work, "interrupt")
    worm = open(os.path.join(work, "demo", "tools", "updater.exe"), "rb").read()
    total = 0
    for d in range(60):
        folder = os.path.join(root, "d%d" % d)
        os.makedirs(folder)
        for i in range(400):
            with open(os.path.join(folder, "f%d.exe" % i), "wb") as f:
                f.write(worm if i % 50 == 0 else b"MZ" + b"\0" * 300)
            total += 1
    # The output goes through a pipe of one page that is not read until
    # the interrupt has been sent: the scan, whose output is far larger,
    # stands blocked part way through and cannot finish first however the
    # machine schedules this script.
    read_fd, write_fd = os.pipe()
    fcntl.fcntl(read_fd, fcntl.F_SETPIPE_SZ, 4096)
    p = subprocess.Popen([scanner, "--json", "--jobs", "4", root], stdout=write_fd,
                         stderr=subprocess.PIPE, start_new_session=True)
    os.close(write_fd)
    with os.fdopen(read_fd, "rb") as out_pipe:
        ready, _, _ = select.select([out_pipe], [], [], 60)
        check(bool(ready), "the scan writes its first output")
        os.killpg(p.pid, signal.SIGINT)
        out = out_pipe.read()
    err = p.stderr.read()
    p.wait(timeout=60)
    events = [json.loads(l) for l in out.splitlines()]
    last = events[-1] if events else {}
    detections = [e["path"] for e in events if e["event"] == "detection"]
    check(last.get("event") == "summary" and last.get("interrupted") is True,
          "summary after Ctrl+C: %r" % last)
    check(len(set(detections)) == len(detections), "no detection twice")
    check(last.get("found") == len(detections), "found counts each detection shown once: %r" % last)
    check(0 < last.get("scanned", 0) < total, "scanned part of the tree: %r of %d" % (last, total))
    check(p.returncode == (1 if detections else 2), "exit after Ctrl+C (got %d)" % p.returncode)
    check(last.get("exit") == p.returncode, "the summary's exit status after Ctrl+C: %r" % last)
    check(err == b"torvane-scan: interrupted\n", "stderr says it was interrupted, and only that: %r" % err)
    try:
        os.killpg(p.pid, 0)
        check(False, "nothing the scanner started outlives it")
    except ProcessLookupError:
        pass
    print("Ctrl+C with the output held: scanned %s of %d files, %d detections" %
          (last.get("scanned"), total, len(detections)))


work = tempfile.mkdtemp(prefix="tv-console-")
own_prefix = None
if windows:
    os.environ["LANG"] = "zh_CN.UTF-8"  # the log in the GBK code page, as on a Chinese system
if windows and not os.environ.get("WINEPREFIX"):
    # One prefix for every run of this script: a fresh one per run costs
    # seconds each.
    own_prefix = os.path.join(work, "prefix")
    os.environ["WINEPREFIX"] = own_prefix
# The trash of the files --remove takes (the home trash, where the tree is
# on the same file system as the data folder).
xdg = os.path.join(work, "xdg")
os.makedirs(xdg)
os.environ["XDG_DATA_HOME"] = xdg
try:
    demo = os.path.join(work, "demo")
    subprocess.run(emulator + [make_demo, win_path(demo)], check=True, capture_output=True)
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
    check(re.fullmatch(r"scanned %d files, found %d in [0-9]+\.[0-9]{3} s \([0-9]+ files/s\)"
                       % (11 if raw else 10, 6 if raw else 5), lines[-1]) is not None,
          "summary line: %r" % lines[-1:])
    check(all(l.startswith("Trojan.Morvex.Gen: ") for l in lines[:-1]), "detection lines")
    check(err == b"", "nothing on stderr without a terminal: %r" % err[:200])

    # JSON: every line parses; paths round-trip to the very file names.
    before = time.time()
    rc, out, err = run("--json", win_path(demo))
    after = time.time()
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
    seconds = events[-1].pop("seconds", None)
    check_record(events[-1], rc, before, after, "--json")
    check(isinstance(seconds, float) and seconds >= 0, "summary gives the seconds: %r" % seconds)
    check(events[-1] == {"event": "summary", "scanned": 11 if raw else 10, "found": 6 if raw else 5},
          "summary object: %r" % events[-1:])
    paths = {e["path"] for e in detections}
    check(win_path(odd) in paths, "escaped name round-trips")
    if raw:
        check(os.fsdecode(raw) in paths, "non-UTF-8 name round-trips as surrogate escapes")
        check(os.fsencode(os.fsdecode(raw)) == raw, "surrogate escape gives the bytes back")

    # A single file is scanned once.
    rc, out, _ = run("--json", win_path(os.path.join(demo, "system", "service.exe")))
    check(rc == 1 and summary(out)["scanned"] == 1 and summary(out)["found"] == 1, "single file")

    # Usage errors: 2, and one line on stderr naming the fault.
    for args in ([], ["--nope", demo], ["--jobs", "0", demo], ["--jobs=x", demo], ["--jobs"]):
        rc, out, err = run(*args)
        check(rc == 2 and usage_error(err) and out == b"", "usage error for %r: %r" % (args, err))
    rc, out, _ = run("--help")
    check(rc == 0 and all(o in out for o in (b"--json", b"--sweep", b"--log", b"--remove", b"--jobs"))
          and b"Exit status" in out, "--help")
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

    report_file(demo, clean)
    exit_status_table(demo, clean, 6 if raw else 5)
    jobs_give_the_same_output(demo)
    links_walked_once(demo)
    if not windows:
        # Wine shows a host's link by what it leads to, and a link to nothing not as a link.
        links_to_nothing(demo)
    remove_into_the_trash(demo)
    if not windows:
        remove_on_its_own_mount(demo)
    if not windows:
        ctrl_c_during_a_parallel_scan()
finally:
    if own_prefix:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=own_prefix))
    subprocess.run(["chattr", "-R", "-i", work], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

print("console test:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
