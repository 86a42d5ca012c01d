#!/usr/bin/env python3
"""The deployment playbook (deploy/ansible/torvane.yml) run end to end with
Ansible over three local hosts, each with a tree of its own: one clean, one
infected, one infected with a file that cannot be removed (immutable). Each
host's scan runs in a UTS namespace of its own whose host name is the
inventory name, so the records name three machines. With removal asked
for, the report the playbook makes must list the stuck host first with its
file still on disk, then the clean and the cleaned host; the files must be
gone from disk but the stuck one. The Windows play passes
ansible-playbook --syntax-check.

usage: ansible_test.py SCANNER REPORT SAMPLE_TOOL

Needs root (namespaces, the immutable attribute) and ansible-playbook.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from script_checks import check, failures  # noqa: E402

scanner, report, make_demo = (os.path.abspath(a) for a in sys.argv[1:4])
here = os.path.dirname(os.path.abspath(__file__))
playbook = os.path.join(here, "..", "..", "deploy", "ansible", "torvane.yml")


def detections(path):
    out = subprocess.run([scanner, "--json", path], capture_output=True).stdout
    return [json.loads(l)["path"] for l in out.splitlines() if json.loads(l)["event"] == "detection"]


if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("chattr"):
    print("note: the playbook test needs root, unshare and chattr (a host name per local host, a file that "
          "cannot be removed); left out")
    sys.exit(0)
if not shutil.which("ansible-playbook"):
    print("FAIL: ansible-playbook is missing (scripts/setup.sh installs Debian's ansible)")
    sys.exit(1)

work = tempfile.mkdtemp(prefix="tv-ansible-")
env = dict(os.environ, LC_ALL="C.UTF-8", ANSIBLE_HOME=os.path.join(work, "ansible-home"),
           ANSIBLE_LOCAL_TEMP=os.path.join(work, "ansible-tmp"), ANSIBLE_REMOTE_TMP=os.path.join(work, "remote-tmp"),
           ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="0", ANSIBLE_HOST_KEY_CHECKING="0")
stuck = None
try:
    demo = os.path.join(work, "demo")
    subprocess.run([make_demo, demo], check=True, capture_output=True)
    worms = detections(demo)
    check(len(worms) >= 2, "the demo folder holds worm images: %r" % worms)

    hosts = {}
    for name in ("clean-host", "infected-host", "stuck-host"):
        base = os.path.join(work, "hosts", name)
        tree = os.path.join(base, "tree")
        if name == "clean-host":
            os.makedirs(tree)
            shutil.copy(os.path.join(demo, "tools", "clean_tool.exe"), tree)
            with open(os.path.join(tree, "notes.txt"), "w") as f:
                f.write("nothing here\n")
        else:
            shutil.copytree(demo, tree)
        hosts[name] = {
            "ansible_connection": "local",
            "ansible_python_interpreter": sys.executable,
            "torvane_remote_dir": os.path.join(base, "program"),
            "torvane_scan_paths": [tree],
            # Each local host is its own machine by name.
            "torvane_scan_prefix": ["unshare", "--uts", "sh", "-c", 'hostname "$0" && exec "$@"', name],
            # Each its own trash (the home trash of XDG_DATA_HOME).
            "torvane_scan_environment": {"XDG_DATA_HOME": os.path.join(base, "data")},
        }
    stuck = detections(os.path.join(work, "hosts", "stuck-host", "tree"))[0]
    if subprocess.run(["chattr", "+i", stuck], capture_output=True).returncode != 0:
        print("FAIL: the immutable attribute cannot be set here (%s)" % stuck)
        sys.exit(1)

    inventory = os.path.join(work, "inventory.json")
    with open(inventory, "w") as f:
        json.dump({"linux": {"hosts": hosts}}, f)
    records = os.path.join(work, "records")
    report_text = os.path.join(work, "report.txt")
    extra = {"torvane_remove": True, "torvane_linux_program": scanner, "torvane_report_program": report,
             "torvane_records": records, "torvane_report_text": report_text}
    p = subprocess.run(["ansible-playbook", "-i", inventory, playbook, "-e", json.dumps(extra)],
                       capture_output=True, env=env, timeout=600)
    out = p.stdout.decode("utf-8", "replace")
    check(p.returncode == 0, "the playbook runs (exit %d):\n%s\n%s" % (p.returncode, out[-3000:], p.stderr[-2000:]))
    check(sorted(os.listdir(records)) == ["clean-host.json", "infected-host.json", "stuck-host.json"]
          if os.path.isdir(records) else False, "one record per host collected")

    # The table the playbook kept (and showed).
    lines = open(report_text).read().splitlines() if os.path.exists(report_text) else []
    print("\n".join(lines))
    rows = [l.split() for l in lines[1:-1]]
    n = len(worms)
    check([[r[0]] + r[3:] for r in rows] == [
        ["stuck-host", str(n), str(n - 1), "1", "3", "still", "on", "disk"],
        ["clean-host", "0", "0", "0", "0"],
        ["infected-host", str(n), str(n), "0", "1"],
    ], "the report: %r" % lines)
    check(lines[-1:] == ["total: 3 machines, 1 needs attention; %d files scanned, %d found, %d removed, 1 still on "
                         "disk" % (sum(int(r[2]) for r in rows), 2 * n, 2 * n - 1)], "totals: %r" % lines[-1:])
    check("total: 3 machines" in out, "the playbook shows the table")
    # The records name the machines, not the control host.
    rc = subprocess.run([report, "--json", records], capture_output=True)
    named = [json.loads(l).get("host") for l in rc.stdout.splitlines()[:-1]]
    check(named == ["stuck-host", "clean-host", "infected-host"], "records name each host: %r" % named)

    # On disk: the infected host is clean now; the stuck file stayed, alone.
    check(detections(os.path.join(work, "hosts", "infected-host", "tree")) == [], "infected-host cleaned")
    check(detections(os.path.join(work, "hosts", "stuck-host", "tree")) == [stuck], "only the stuck file is left")

    # The Windows play: syntax, modules and variables as Ansible reads them.
    win_inventory = os.path.join(work, "windows.ini")
    with open(win_inventory, "w") as f:
        f.write("[windows]\ndesk-17 ansible_connection=winrm\n[linux]\nweb-01\n")
    p = subprocess.run(["ansible-playbook", "--syntax-check", "-i", win_inventory, playbook],
                       capture_output=True, env=env)
    check(p.returncode == 0, "--syntax-check: %r %r" % (p.stdout[-2000:], p.stderr[-2000:]))
    p = subprocess.run(["ansible-playbook", "--list-tasks", "-i", win_inventory, playbook],
                       capture_output=True, env=env)
    check(b"End worm processes and scan, writing the record" in p.stdout, "the Windows play's tasks are listed")
finally:
    if stuck:
        subprocess.run(["chattr", "-i", stuck], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

print("ansible test:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
