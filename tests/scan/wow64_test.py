#!/usr/bin/env python3
"""torvane-scan and the dialog on 64-bit Windows (a WoW64 prefix of Wine):
the real System32 and SysWOW64 are each scanned, listed, logged and removed
under their own names, and the sweep judges each process by its own image
file.

One table of cases. Each row holds the answer the x64 build gives; the x86
build, which runs under WoW64 there, must give the same. Worm images come
from torvane-make-demo; running worms are the sweep's test program with a
code signature written into it, in both bitnesses. Drive C: is the prefix's
only drive.

usage: wow64_test.py SCANNER MAKE_DEMO RUN_SH SWEEP_TARGET SWEEP_TARGET_OTHER
                     [TORVANE UI_DRIVER]
(the sweep target of the scanner's build and of the other bitness; the
signatures come from tv-make-pe, $TV_MAKE_PE). With TORVANE and UI_DRIVER
the dialog's rows are run too, in the prefix and on the display that
tests/ui/run_wow64.sh prepares; otherwise the script makes its own prefix.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from script_checks import check, failures, pe_machine, plant_signature  # noqa: E402

scanner, make_demo, run_sh = sys.argv[1:4]
targets = {pe_machine(p): p for p in sys.argv[4:6]}  # "x86" / "x64": program
dialog = sys.argv[6:8]
WINE64 = "/usr/lib/wine/wine64"

S32, WOW = r"C:\windows\system32", r"C:\windows\syswow64"
WORM, CLEAN = "worm", "clean"

# What lies in the two system folders before the scans (folder, name, kind).
PLANTED = [
    (S32, "tvw_only32.exe", WORM),                     # worm only in system32
    (WOW, "tvw_onlywow.exe", WORM),                    # worm only in syswow64
    (S32, "tvw_same_a.exe", WORM), (WOW, "tvw_same_a.exe", CLEAN),  # same name, one clean
    (S32, "tvw_same_b.exe", CLEAN), (WOW, "tvw_same_b.exe", WORM),  # the other way round
]
WORMS_S32 = {S32 + r"\tvw_only32.exe", S32 + r"\tvw_same_a.exe"}
WORMS_WOW = {WOW + r"\tvw_onlywow.exe", WOW + r"\tvw_same_b.exe"}

# The console's scans: path, the worms listed (by their own path), the
# folder whose files are all counted. The answers of the x64 build. (The
# dialog's Start scans every drive: C:, below.)
SCANS = [
    ("system32", S32, WORMS_S32, "windows/system32"),
    ("syswow64", WOW, WORMS_WOW, "windows/syswow64"),
    ("drive C", "C:\\", WORMS_S32 | WORMS_WOW, ""),
]

# Running programs for the sweep: (folder, name, bitness, kind, started).
# A clean copy beside a running worm, and a worm beside a running clean
# copy, under the same name in the other folder: each process is judged by
# the file it runs from.
PROCESSES = [
    (S32, "tvw_proc32.exe", "x86", WORM, True), (WOW, "tvw_proc32.exe", "x86", CLEAN, False),
    (WOW, "tvw_procwow.exe", "x86", WORM, True),
    (WOW, "tvw_clean32.exe", "x86", CLEAN, True), (S32, "tvw_clean32.exe", "x86", WORM, False),
    (S32, "tvw_proc64.exe", "x64", WORM, True),
]
ENDED = {(S32, "tvw_proc32.exe"), (WOW, "tvw_procwow.exe"), (S32, "tvw_proc64.exe")}

work = tempfile.mkdtemp(prefix="tv-wow64-")
if dialog:
    env = dict(os.environ)  # the session's prefix, display and recycle bin
else:
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", LANG="zh_CN.UTF-8",
               XDG_DATA_HOME=os.path.join(work, "xdg"), HOME=os.path.join(work, "home"))
drive_c = os.path.join(env["WINEPREFIX"], "drive_c")


def host(win):
    """The host path of a C: path."""
    return os.path.join(drive_c, *win[3:].lower().split("\\"))


def files_under(rel):
    """Files below a folder of drive C:, as the walk counts them: links to
    folders followed, each folder once."""
    seen, count = set(), 0
    for top, dirs, names in os.walk(os.path.join(drive_c, rel), followlinks=True):
        st = os.stat(top)
        if (st.st_dev, st.st_ino) in seen:
            dirs[:] = []
            continue
        seen.add((st.st_dev, st.st_ino))
        count += len(names)
    return count


def scan(*args):
    # Named by its host path, so that the loader is chosen by its machine.
    p = subprocess.run([run_sh, host(r"C:\tv\torvane-scan.exe"), "--json", *args], env=env,
                       capture_output=True, timeout=600)
    return p.returncode, [json.loads(line) for line in p.stdout.splitlines()]


def ours(events, kind):
    return {e["path"].lower() for e in events if e["event"] == kind and "\\tvw_" in e["path"].lower()}


def lower(paths):
    return {p.lower() for p in paths}


def can_run_32_bit():
    """Whether this machine runs 32-bit programs (Wine's 32-bit loader is one)."""
    probe = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine", "loader_starts.sh")
    p = subprocess.run([probe], capture_output=True, timeout=60)
    return p.returncode == 0, p.stdout.decode(errors="replace").strip()


def check_scans():
    for what, path, worms, folder in SCANS:
        rc, events = scan(path)
        summary = events[-1] if events else {}
        check(rc == 1, "%s: exit 1 (got %d)" % (what, rc))
        check(ours(events, "detection") == lower(worms),
              "%s: the worms listed by their own paths: %r" % (what, sorted(ours(events, "detection"))))
        on_disk = files_under(folder)
        # Every file counted once, and no system folder taken for a link to
        # another (the user's folders are links Wine makes).
        check(summary.get("scanned") == on_disk,
              "%s: %r files scanned, %d on disk" % (what, summary.get("scanned"), on_disk))
        links = [e["path"] for e in events if e["event"] == "link_skipped" and "\\windows" in e["path"].lower()]
        check(links == [], "%s: no system folder taken for a link: %r" % (what, links))
        print("%s: %s files, %d worms" % (what, summary.get("scanned"), len(ours(events, "detection"))))


def trash_origins():
    """{original host path (its folder resolved): file in the trash}; the
    trash is emptied for the next row."""
    info = os.path.join(env["XDG_DATA_HOME"], "Trash", "info")
    found = {}
    for name in os.listdir(info) if os.path.isdir(info) else []:
        text = open(os.path.join(info, name), "rb").read().decode("ascii")
        fields = dict(l.split("=", 1) for l in text.splitlines()[1:] if "=" in l)
        origin = urllib.parse.unquote(fields.get("Path", ""))
        origin = os.path.join(os.path.realpath(os.path.dirname(origin)), os.path.basename(origin)).lower()
        found[origin] = open(os.path.join(env["XDG_DATA_HOME"], "Trash", "files", name[:-len(".trashinfo")]),
                             "rb").read()
    shutil.rmtree(os.path.join(env["XDG_DATA_HOME"], "Trash"), ignore_errors=True)
    return found


def log_texts(folder):
    """The lines of the one log in a folder of C:, without their times."""
    logs = [f for f in os.listdir(host(folder)) if f.startswith("AntiVirusLog_")]
    check(len(logs) == 1, "one log in %s: %r" % (folder, logs))
    if len(logs) != 1:
        return []
    lines = open(os.path.join(host(folder), logs[0]), "rb").read().split(b"\r\n")[:-1]
    return [line[20:].decode("gbk") for line in lines]


def plant(rows, images):
    for folder, name, kind in rows:
        open(host(folder + "\\" + name), "wb").write(images[kind])


def check_removed(what, texts, files):
    """After a removal of every worm among files ({C: path: (kind, bytes)}):
    the log names the worms found and removed, the trash holds them by their
    real origin, the clean files stay."""
    worms = {p.lower() for p, (kind, _) in files.items() if kind == WORM}
    found = {t[len("发现病毒文件："):].lower() for t in texts if t.startswith("发现病毒文件：") and "\\tvw_" in t}
    removed = {t[len("删除病毒文件 "):].lower() for t in texts if t.startswith("删除病毒文件 ") and "\\tvw_" in t}
    check(found == worms and removed == worms, "%s: the log names the files found and removed: %r" % (what, texts))
    trashed = trash_origins()
    by_origin = {os.path.realpath(host(p)).lower(): data for p, (kind, data) in files.items() if kind == WORM}
    check(trashed == by_origin, "%s: the trash holds, by origin, %r" % (what, sorted(trashed)))
    for path, (kind, data) in files.items():
        if kind == WORM:
            check(not os.path.exists(host(path)), "%s: %s is gone" % (what, path))
        else:
            check(os.path.exists(host(path)) and open(host(path), "rb").read() == data,
                  "%s: the clean %s stays" % (what, path))


def planted_files(worm_bytes, clean_bytes):
    return {f + "\\" + n: (kind, worm_bytes if kind == WORM else clean_bytes) for f, n, kind in PLANTED}


def check_removal(worm_bytes, clean_bytes):
    rc, events = scan("--log", "--remove", r"C:\windows")
    worms = lower(WORMS_S32 | WORMS_WOW)
    check(rc == 1, "removal: exit 1, all of it removed (got %d)" % rc)
    check(ours(events, "detection") == worms, "removal: listed %r" % sorted(ours(events, "detection")))
    check(ours(events, "removed") == worms, "removal: removed %r" % sorted(ours(events, "removed")))
    check_removed("removal", log_texts(r"C:\tv"), planted_files(worm_bytes, clean_bytes))


def start(win_exe, marker):
    # Started by a 64-bit program, as the system's own programs would start
    # it: the path names the real folder, whatever the program's bitness.
    return subprocess.Popen([WINE64, "start", "/b", "/wait", win_exe, marker], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Processes:
    """The sweep's programs of PROCESSES, planted and started (the 32-bit
    ones only where this machine runs 32-bit programs); a clean stand-in
    first brings up Wine's service processes, which take the first places
    of the snapshot that the sweep passes over."""

    def __init__(self, images, runs32):
        self.rows = [r for r in PROCESSES if runs32 or r[2] != "x86"]
        for folder, name, bits, kind, _ in self.rows:
            open(host(folder + "\\" + name), "wb").write(images[(bits, kind)])
        os.makedirs(host(r"C:\tvw_run"), exist_ok=True)
        shutil.copy(targets["x64"], host(r"C:\tvw_run\standin.exe"))
        self.procs = [start(r"C:\tvw_run\standin.exe", r"C:\tvw_run\ready-standin")]
        missing = self.wait_ready([r"C:\tvw_run\ready-standin"])
        self.running = {}
        for i, (folder, name, _, _, started) in enumerate(self.rows):
            if started:
                marker = r"C:\tvw_run\ready-%d" % i
                self.procs.append(start(folder + "\\" + name, marker))
                self.running[(folder, name)] = (self.procs[-1], marker)
        missing += self.wait_ready([m for _, m in self.running.values()])
        check(missing == [], "the programs run: %r" % missing)
        self.want = {(f, n) for (f, n) in ENDED if (f, n) in self.running}

    @staticmethod
    def wait_ready(markers, seconds=90):
        deadline = time.time() + seconds
        while time.time() < deadline and not all(os.path.exists(host(m)) for m in markers):
            time.sleep(0.1)
        return [m for m in markers if not os.path.exists(host(m))]

    def check_ended(self, what):
        """Only the worm processes were ended; the others run on."""
        deadline = time.time() + 15
        for (folder, name), (proc, _) in self.running.items():
            if (folder, name) in ENDED:
                try:
                    proc.wait(timeout=max(0.1, deadline - time.time()))
                except subprocess.TimeoutExpired:
                    pass
            alive = proc.poll() is None
            check(alive == ((folder, name) not in ENDED),
                  "%s: %s\\%s %s" % (what, folder, name, "still runs" if alive else "was ended"))

    def stop(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        shutil.rmtree(host(r"C:\tvw_run"), ignore_errors=True)


def process_images(signatures):
    images = {}
    for bits, path in targets.items():
        clean = open(path, "rb").read()
        images[(bits, CLEAN)] = clean
        images[(bits, WORM)] = plant_signature(clean, signatures)
        check(images[(bits, WORM)] is not None, "a signature fits in the %s program" % bits)
    return images


def check_sweep(images, runs32):
    procs = Processes(images, runs32)
    try:
        os.makedirs(host(r"C:\tvw_empty"), exist_ok=True)
        rc, events = scan("--sweep", r"C:\tvw_empty")
        ended = {(S32 if "\\system32\\" in p else WOW, p.rsplit("\\", 1)[1]) for p in ours(events, "process_ended")}
        check(ended == procs.want, "sweep: ended %r, expected %r" % (sorted(ended), sorted(procs.want)))
        check(ours(events, "detection") == lower(f + "\\" + n for f, n in procs.want),
              "sweep: rows %r" % sorted(ours(events, "detection")))
        summary = events[-1] if events else {}
        # Every process the sweep may open is counted, the 64-bit ones too:
        # at least the programs started here.
        check(summary.get("scanned", 0) >= len(procs.running) + 1, "sweep: counted %r" % summary.get("scanned"))
        procs.check_ended("sweep")
        print("sweep: %d processes examined, ended %r" % (summary.get("scanned", 0), sorted(ended)))
    finally:
        procs.stop()


def check_dialog(images, runs32, worm_bytes, clean_bytes):
    """The dialog on the same machine: Start (the sweep, then every drive),
    then removal of every row."""
    torvane, driver = dialog
    plant(PLANTED, {WORM: worm_bytes, CLEAN: clean_bytes})
    os.makedirs(host(r"C:\tvd"))
    shutil.copy(torvane, host(r"C:\tvd\Torvane.exe"))
    shutil.copy(driver, host(r"C:\tvd\ui_driver.exe"))
    procs = Processes(images, runs32)
    loader = subprocess.run(["sh", os.path.join(os.path.dirname(run_sh), "loader.sh"), torvane],
                            capture_output=True, text=True).stdout.strip()
    try:
        app = subprocess.Popen([loader, r"C:\tvd\Torvane.exe"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def drive(step, seconds):
            p = subprocess.run([loader, r"C:\tvd\ui_driver.exe", step], env=env, capture_output=True,
                               timeout=seconds)
            out = p.stdout.decode("utf-8", errors="replace").replace("\r", "")
            check(p.returncode == 0, "dialog: the driver's %s: %r" % (step, out))
            return out

        scan_out = drive("scan", 300)
        # row: NAME | WORM NAME | PATH | STATE; a process row's name ends
        # with "(病毒进程)".
        rows = [line[5:].split(" | ") for line in scan_out.splitlines()
                if line.startswith("row: ") and "\\tvw_" in line.lower()]
        files = planted_files(worm_bytes, clean_bytes)
        files.update({f + "\\" + n: (kind, images[(bits, kind)]) for f, n, bits, kind, _ in procs.rows})
        file_rows = {r[2].lower() for r in rows if not r[0].endswith("(病毒进程)")}
        process_rows = {r[2].lower() for r in rows if r[0].endswith("(病毒进程)")}
        check(file_rows == {p.lower() for p, (kind, _) in files.items() if kind == WORM},
              "dialog: the walk's rows %r" % sorted(file_rows))
        check(process_rows == lower(f + "\\" + n for f, n in procs.want),
              "dialog: the sweep's rows %r" % sorted(process_rows))
        procs.check_ended("dialog")
        drive("remove", 120)
        drive("close", 60)
        app.wait(timeout=60)
        texts = log_texts(r"C:\tvd")
        check_removed("dialog removal", texts, files)
        print("dialog: %s" % " / ".join(l for l in scan_out.splitlines() if l.startswith(("summary:", "rows:"))))
    finally:
        procs.stop()


try:
    os.makedirs(env["XDG_DATA_HOME"], exist_ok=True)
    if not dialog:
        os.makedirs(env["HOME"])
        subprocess.run([WINE64, "wineboot", "-i"], env=env, capture_output=True, timeout=300)
        subprocess.run([os.path.join(os.path.dirname(run_sh), "keep_server.sh")], env=env, timeout=120)
    if not os.path.isdir(os.path.join(drive_c, "windows", "syswow64")):
        check(False, "the prefix is a 64-bit Windows with WoW64 (no syswow64: is wine32 installed?)")
        raise SystemExit(1)
    demo = os.path.join(work, "demo")
    subprocess.run([run_sh, make_demo, "Z:" + demo.replace("/", "\\")], env=env, check=True, capture_output=True)
    worm_bytes = open(os.path.join(demo, "tools", "updater.exe"), "rb").read()
    clean_bytes = open(os.path.join(demo, "tools", "clean_tool.exe"), "rb").read()
    # C: alone: the dialog's every drive, and no host folder in a scan.
    zlink = os.path.join(env["WINEPREFIX"], "dosdevices", "z:")
    if os.path.lexists(zlink):
        os.remove(zlink)
    plant(PLANTED, {WORM: worm_bytes, CLEAN: clean_bytes})
    os.makedirs(host(r"C:\tv"))
    shutil.copy(scanner, host(r"C:\tv\torvane-scan.exe"))

    check_scans()
    check_removal(worm_bytes, clean_bytes)
    fields = subprocess.run([os.environ["TV_MAKE_PE"], "signatures"], check=True,
                            capture_output=True, text=True).stdout.split()
    images = process_images([(int(fields[i]), fields[i + 1]) for i in range(0, len(fields), 2)])
    runs32, why = can_run_32_bit()
    if not runs32:
        print("the 32-bit process rows were NOT RUN: %s" % why)
    check_sweep(images, runs32)
    if dialog:
        check_dialog(images, runs32, worm_bytes, clean_bytes)
finally:
    subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

print("wow64 test:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
