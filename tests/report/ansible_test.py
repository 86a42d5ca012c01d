#!/usr/bin/env python3
"""The deployment playbook (deploy/ansible/torvane.yml) run end to end by
Ansible over SSH to machines of their own on this one.

Each reachable machine is Debian's sshd listening on a loopback address of
its own (127.0.0.2, .3, .4), started inside mount and UTS namespaces of its
own: its own host name, and its own /root (home: the tree it scans, its
trash, Ansible's temporary files) and /var/tmp (where the scanner goes).
The play logs in with a key made for the test and checks each machine's
host key. One machine has an infected tree, one a clean tree, one an
infected tree with a file that cannot be removed (immutable). Besides
them the inventory names a host where a task fails (the clean machine
again, under another name, with a scanner folder that cannot be made),
an address where nothing listens, and one whose listener accepts and
never answers (bounded by the connection timeout). Traffic never leaves
loopback.

With removal asked for, the run's table must be exactly: the three hosts
not reached first, with what Ansible said, then the stuck, the clean and
the cleaned machine, and the totals; what is left on each machine's disk
is checked. A second run, with the cleaned machine down, must list it as
not reached in a folder of its own and leave the first run's untouched.
The Windows play passes ansible-playbook --syntax-check and --list-tasks.

usage: ansible_test.py SCANNER REPORT SAMPLE_TOOL

Needs root (namespaces, the immutable attribute), ansible-playbook and
sshd (scripts/setup.sh installs both). Where the namespaces cannot be made
it exits with SKIP_STATUS, which ctest reports as skipped.
"""
import glob
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

import yaml

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from script_checks import check, failures  # noqa: E402

SKIP_STATUS = 77
SSHD = "/usr/sbin/sshd"
CONNECT_TIMEOUT = 5  # seconds: the silent host costs this once

scanner, report, make_demo = (os.path.abspath(a) for a in sys.argv[1:4])
here = os.path.dirname(os.path.abspath(__file__))
playbook = os.path.join(here, "..", "..", "deploy", "ansible", "torvane.yml")

# A machine's namespaces: its name, a private /run for sshd's own folder,
# its home and /var/tmp; then sshd, in the foreground, logging to stderr.
MACHINE_SCRIPT = r'''
set -e
hostname "$1"
mount -t tmpfs -o mode=0755 tmpfs /run
mkdir -m 0755 /run/sshd
mount --bind "$2" /root
mount --bind "$3" /var/tmp
exec "$4" -D -e -f "$5"
'''


def skip(why):
    print("SKIP: %s" % why)
    sys.exit(SKIP_STATUS)


def fail_now(why):
    print("FAIL: %s" % why)
    sys.exit(1)


def scan(path):
    """The scanner's detections (paths) and files scanned over path, as
    seen from this machine."""
    lines = [json.loads(l) for l in subprocess.run([scanner, "--json", path], capture_output=True).stdout.splitlines()]
    found = [l["path"] for l in lines if l["event"] == "detection"]
    summary = [l for l in lines if l["event"] == "summary"]
    return found, summary[0]["scanned"] if summary else None


def free_port(addresses):
    """A TCP port free on every one of the addresses."""
    for _ in range(50):
        with socket.socket() as s:
            s.bind((addresses[0], 0))
            port = s.getsockname()[1]
        try:
            for a in addresses:
                with socket.socket() as s:
                    s.bind((a, port))
            return port
        except OSError:
            continue
    fail_now("no port free on %r" % addresses)


def wait_listening(address, port, proc, log):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            fail_now("sshd on %s ended (%d): %s" % (address, proc.returncode, open(log).read()[-2000:]))
        try:
            socket.create_connection((address, port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    fail_now("sshd on %s:%d does not listen" % (address, port))


class SilentListener:
    """Accepts connections on address:port and never says a word."""

    def __init__(self, address, port):
        self.sock = socket.socket()
        self.sock.bind((address, port))
        self.sock.listen(8)
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                self.accepted.append(self.sock.accept()[0])
            except OSError:
                return

    def close(self):
        self.sock.close()
        for c in self.accepted:
            c.close()


def close_connections():
    """Closes the connections Ansible keeps open (and so their sessions on
    the machines)."""
    for control in glob.glob(os.path.join(work, "cp", "*")):
        subprocess.run(["ssh", "-o", "ControlPath=" + control, "-O", "exit", "machine"], capture_output=True)


def report_lines(run_folder):
    path = os.path.join(run_folder, "report.txt")
    return open(path).read().splitlines() if os.path.exists(path) else []


if os.geteuid() != 0:
    skip("the SSH machines need root (namespaces, bind mounts, the immutable attribute)")
if not shutil.which("unshare"):
    skip("unshare is missing")
probe = subprocess.run(["unshare", "--mount", "--uts", "sh", "-c",
                        "hostname tv-probe && mount -t tmpfs tmpfs /run && [ \"$(hostname)\" = tv-probe ]"],
                       capture_output=True)
if probe.returncode != 0:
    skip("mount and UTS namespaces cannot be made here: %s" % probe.stderr.decode("utf-8", "replace").strip())
for tool, package in (("ansible-playbook", "ansible"), (SSHD, "openssh-server"), ("ssh-keygen", "openssh-client"),
                      ("chattr", "e2fsprogs")):
    if not shutil.which(tool):
        fail_now("%s is missing (scripts/setup.sh installs Debian's %s)" % (tool, package))

work = tempfile.mkdtemp(prefix="tv-ansible-")
os.chmod(work, 0o755)  # sshd reads its files from here
env = dict(os.environ, LC_ALL="C.UTF-8", ANSIBLE_HOME=os.path.join(work, "ansible-home"),
           ANSIBLE_LOCAL_TEMP=os.path.join(work, "ansible-tmp"), ANSIBLE_NOCOLOR="1",
           ANSIBLE_RETRY_FILES_ENABLED="0", ANSIBLE_FORKS="8", ANSIBLE_TIMEOUT=str(CONNECT_TIMEOUT),
           # Connections kept open a short while, and closed at the end.
           ANSIBLE_PIPELINING="1", ANSIBLE_SSH_ARGS="-o ControlMaster=auto -o ControlPersist=30s",
           ANSIBLE_SSH_CONTROL_PATH_DIR=os.path.join(work, "cp"))
var_tmp_before = os.path.exists("/var/tmp/torvane")
machines = {}  # host name -> its address, sshd, home, /var/tmp and tree
listener = None
stuck = None
try:
    demo = os.path.join(work, "demo")
    subprocess.run([make_demo, demo], check=True, capture_output=True)
    worms, demo_scanned = scan(demo)
    n = len(worms)
    check(n >= 2, "the demo folder holds worm images: %r" % worms)

    # The machines: host name, address, tree.
    layout = [("infected-host", "127.0.0.2", "demo"), ("clean-host", "127.0.0.3", "clean"),
              ("stuck-host", "127.0.0.4", "demo")]
    dead_address, silent_address = "127.0.0.5", "127.0.0.6"
    port = free_port([a for _, a, _ in layout] + [dead_address, silent_address])
    key = os.path.join(work, "client-key")
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "tv-test", "-f", key], check=True)
    shutil.copy(key + ".pub", os.path.join(work, "authorized_keys"))
    known_hosts = os.path.join(work, "known_hosts")
    for name, address, kind in layout:
        base = os.path.join(work, "machines", name)
        root, var_tmp = os.path.join(base, "root"), os.path.join(base, "var-tmp")
        os.makedirs(var_tmp)
        tree = os.path.join(root, "tree")
        if kind == "clean":
            os.makedirs(tree)
            shutil.copy(os.path.join(demo, "tools", "clean_tool.exe"), tree)
            with open(os.path.join(tree, "notes.txt"), "w") as f:
                f.write("nothing here\n")
            # What the failing host's scanner folder would be made under.
            with open(os.path.join(root, "not-a-folder"), "w") as f:
                f.write("a file\n")
        else:
            shutil.copytree(demo, tree)
        host_key = os.path.join(base, "host-key")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", name, "-f", host_key], check=True)
        with open(known_hosts, "a") as f:
            f.write("[%s]:%d %s\n" % (address, port, " ".join(open(host_key + ".pub").read().split()[:2])))
        config = os.path.join(base, "sshd_config")
        with open(config, "w") as f:
            f.write("ListenAddress %s:%d\nHostKey %s\nAuthorizedKeysFile %s\nPermitRootLogin prohibit-password\n"
                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                    "PidFile none\nSubsystem sftp internal-sftp\nLogLevel ERROR\n"
                    % (address, port, host_key, os.path.join(work, "authorized_keys")))
        log = os.path.join(base, "sshd.log")
        with open(log, "w") as out:
            proc = subprocess.Popen(["unshare", "--mount", "--uts", "sh", "-c", MACHINE_SCRIPT, "sh", name, root,
                                     var_tmp, SSHD, config], stdout=out, stderr=subprocess.STDOUT,
                                    start_new_session=True)
        machines[name] = {"address": address, "proc": proc, "root": root, "var_tmp": var_tmp, "tree": tree}
        wait_listening(address, port, proc, log)
    listener = SilentListener(silent_address, port)
    try:
        socket.create_connection((dead_address, port), timeout=2).close()
        fail_now("something listens on %s:%d" % (dead_address, port))
    except ConnectionRefusedError:
        pass

    stuck = scan(machines["stuck-host"]["tree"])[0][0]
    if subprocess.run(["chattr", "+i", stuck], capture_output=True).returncode != 0:
        stuck = None
        fail_now("the immutable attribute cannot be set here (%s)" % machines["stuck-host"]["tree"])
    clean_scanned = scan(machines["clean-host"]["tree"])[1]

    # The inventory: names as administrators give them (a DNS name, an
    # address, a short name), each machine naming itself by its host name.
    hosts = {
        "infected-host.fleet.test": {"ansible_host": "127.0.0.2"},
        "127.0.0.3": {},
        "stuck-host": {"ansible_host": "127.0.0.4"},
        "failing-host": {"ansible_host": "127.0.0.3", "torvane_remote_dir": "/root/not-a-folder/torvane"},
        "dead-host": {"ansible_host": dead_address},
        "silent-host": {"ansible_host": silent_address},
    }
    inventory = os.path.join(work, "inventory.json")
    with open(inventory, "w") as f:
        json.dump({"linux": {"hosts": hosts, "vars": {
            "ansible_port": port, "ansible_user": "root", "ansible_ssh_private_key_file": key,
            "ansible_ssh_common_args": "-F /dev/null -o UserKnownHostsFile=%s -o GlobalKnownHostsFile=/dev/null "
                                       "-o IdentitiesOnly=yes -o BatchMode=yes" % known_hosts,
            "ansible_python_interpreter": "/usr/bin/python3",
            "torvane_scan_paths": ["/root/tree"]}}}, f)
    runs = os.path.join(work, "runs")
    extra = {"torvane_remove": True, "torvane_linux_program": scanner, "torvane_report_program": report,
             "torvane_runs": runs}

    def play(*args):
        started = time.monotonic()
        try:
            p = subprocess.run(["ansible-playbook", "-i", inventory, playbook, "-e", json.dumps(extra), *args],
                               capture_output=True, env=env, timeout=300)
        except subprocess.TimeoutExpired:
            # A host that never answers must be bounded by the connection timeout.
            return None, "ansible-playbook did not end within 300 s", ""
        print("ansible-playbook %s: %.1f s" % (" ".join(args), time.monotonic() - started))
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    rc, out, err = play()
    # The run goes on past the hosts not reached, and fails at its end.
    check(rc == 2 and "not reached: dead-host, failing-host, silent-host" in out,
          "the playbook ends failing on the hosts not reached (exit %d):\n%s\n%s" % (rc, out[-4000:], err[-2000:]))
    folders = sorted(os.listdir(runs)) if os.path.isdir(runs) else []
    check(len(folders) == 1 and re.fullmatch(r"\d{4}-\d\d-\d\dT\d{6}Z", folders[0] if folders else ""),
          "one run folder, named by its start: %r" % folders)
    run1 = os.path.join(runs, folders[0]) if folders else os.path.join(runs, "missing")
    records = os.path.join(run1, "records")
    check(sorted(os.listdir(records)) == ["127.0.0.3.json", "infected-host.fleet.test.json", "stuck-host.json"]
          if os.path.isdir(records) else False, "one record per machine reached, by inventory name")

    # What the play said of each host of the run.
    expected = {}
    if os.path.exists(os.path.join(run1, "expected.txt")):
        for line in open(os.path.join(run1, "expected.txt")).read().splitlines():
            if line and not line.startswith("#"):
                host, _, said = line.partition(" ")
                expected[host] = said
    check(sorted(expected) == sorted(hosts), "every host of the run listed: %r" % expected)
    said_ok = {
        "dead-host": r"unreachable: .*ssh: connect to host 127\.0\.0\.5 port %d: Connection refused" % port,
        "silent-host": r"unreachable: .*Connection timed out during banner exchange.*",
        "failing-host": r"failed at task \"Make the scanner's folder\": .*not-a-folder.*",
    }
    for host in hosts:
        pattern = said_ok.get(host, "")
        check(re.fullmatch(pattern, expected.get(host, "?")) is not None,
              "%s: Ansible said %r" % (host, expected.get(host)))

    # The table the run kept: exactly these lines.
    lines = report_lines(run1)
    print("\n".join(lines))
    summaries = {}
    for f in glob.glob(os.path.join(records, "*.json")):
        summary = json.loads(open(f).read().splitlines()[-1])
        summaries[summary["host"]] = summary
    check(sorted(summaries) == ["clean-host", "infected-host", "stuck-host"],
          "each record names its machine: %r" % sorted(summaries))
    start_of_run = folders[0][:13] + ":" + folders[0][13:15] + ":" + folders[0][15:] if folders else ""
    check(all(s["started"] >= start_of_run for s in summaries.values()),
          "records start after the run: %r %r" % (start_of_run, [s["started"] for s in summaries.values()]))

    def started_of(host):
        return summaries.get(host, {}).get("started", "?")

    want_rows = [
        ["stuck-host", started_of("stuck-host"), str(demo_scanned), str(n), str(n - 1), "1", "3", "still", "on",
         "disk"],
        ["clean-host", started_of("clean-host"), str(clean_scanned), "0", "0", "0", "0"],
        ["infected-host", started_of("infected-host"), str(demo_scanned), str(n), str(n), "0", "1"],
    ]
    check(lines[:1] == ["host           started (UTC)         scanned  found  removed  on disk  exit  attention"],
          "header: %r" % lines[:1])
    not_reached = [l.split(None, 1) for l in lines[1:4]]
    check([h for h, *_ in not_reached] == ["dead-host", "failing-host", "silent-host"]
          and all(len(r) == 2 and r[1] == "not reached: " + expected.get(r[0]) for r in not_reached),
          "hosts not reached first, with what Ansible said: %r" % lines[1:4])
    check([l.split() for l in lines[4:7]] == want_rows, "the machines reached: %r" % lines[4:7])
    check(lines[7:] == ["total: 3 machines, 1 needs attention; 3 not reached; %d files scanned, %d found, %d removed, "
                        "1 still on disk" % (2 * demo_scanned + clean_scanned, 2 * n, 2 * n - 1)],
          "totals: %r" % lines[7:])
    check(lines[-1:] and lines[-1] in out, "the playbook shows the table")
    # The same run as JSON: the not_reached objects and the totals.
    p = subprocess.run([report, "--json", "--since", start_of_run, "--expect-file", os.path.join(run1, "expected.txt"),
                        records], capture_output=True)
    rows = [json.loads(l) for l in p.stdout.splitlines()]
    check(p.returncode == 1 and [(r["kind"], r["host"]) for r in rows[:3]] ==
          [("not_reached", "dead-host"), ("not_reached", "failing-host"), ("not_reached", "silent-host")]
          and rows[-1].get("not_reached") == 3, "JSON: %r" % rows)

    # On each machine's disk: the infected tree is clean and its files in
    # that machine's trash; the stuck file stayed, alone; the clean tree
    # and the file the failing host met are as they were; nothing went to
    # this machine's own /var/tmp.
    def trash(name):
        folder = os.path.join(machines[name]["root"], ".local", "share", "Trash", "files")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    check(scan(machines["infected-host"]["tree"])[0] == [] and len(trash("infected-host")) == n,
          "infected-host cleaned into its own trash: %r" % trash("infected-host"))
    check(scan(machines["stuck-host"]["tree"])[0] == [stuck] and len(trash("stuck-host")) == n - 1,
          "only the stuck file is left: %r" % trash("stuck-host"))
    check(sorted(os.listdir(machines["clean-host"]["tree"])) == ["clean_tool.exe", "notes.txt"]
          and trash("clean-host") == [], "clean-host untouched")
    check(os.path.isfile(os.path.join(machines["clean-host"]["root"], "not-a-folder")), "failing-host made nothing")
    for name in machines:
        check(os.path.isfile(os.path.join(machines[name]["var_tmp"], "torvane", "torvane-scan")),
              "%s: the scanner in its own /var/tmp" % name)
    if not var_tmp_before:
        check(not os.path.exists("/var/tmp/torvane"), "nothing copied to this machine's /var/tmp")

    # A second run with the cleaned machine down: a folder of its own, the
    # machine not reached although the first run holds its record.
    machine = machines["infected-host"]
    close_connections()
    os.killpg(machine["proc"].pid, signal.SIGTERM)
    machine["proc"].wait(timeout=20)
    # Limited to the host alone, the run does not start and nothing scans.
    rc, out, err = play("--limit", "infected-host.fleet.test")
    check(rc != 0 and "the run did not start: with --limit, name localhost too" in out
          and sorted(os.listdir(runs)) == folders, "--limit without localhost: exit %d\n%s" % (rc, out[-2000:]))
    time.sleep(1.1)  # runs are named to the second
    rc, out, err = play("--limit", "infected-host.fleet.test,localhost")
    folders2 = sorted(os.listdir(runs))
    check(rc == 2 and len(folders2) == 2 and folders2[0] == (folders[0] if folders else None),
          "second run: exit %d, folders %r\n%s" % (rc, folders2, out[-3000:]))
    lines2 = report_lines(os.path.join(runs, folders2[-1]))
    print("\n".join(lines2))
    check(len(lines2) == 3 and re.fullmatch(r"infected-host\.fleet\.test  not reached: unreachable: .*ssh: connect to "
                                            r"host 127\.0\.0\.2 port %d: Connection refused" % port, lines2[1])
          and lines2[2] == "total: 0 machines, 0 need attention; 1 not reached; 0 files scanned, 0 found, 0 removed, "
                           "0 still on disk", "second run's table: %r" % lines2)
    check(report_lines(run1) == lines, "the first run's table is untouched")

    # The play's defaults as Ansible makes them, the Windows ones too (no
    # Windows machine here evaluates them).
    defaults = dict(yaml.safe_load(open(playbook))[0]["vars"])
    for name in ("tv_started", "tv_run", "tv_records"):  # the run's, made by its first task
        del defaults[name]
    probe = os.path.join(work, "defaults.yml")
    with open(probe, "w") as f:
        json.dump([{"hosts": "localhost", "gather_facts": False, "vars": defaults, "tasks": [
            {"ansible.builtin.copy": {"dest": os.path.join(work, "defaults.json"),
                                      "content": "{{ %s | to_json }}" % ("{" + ", ".join(
                                          "'%s': %s" % (n, n) for n in sorted(defaults)) + "}")}}]}], f)
    p = subprocess.run(["ansible-playbook", probe], capture_output=True, env=env)
    made = json.load(open(os.path.join(work, "defaults.json"))) if p.returncode == 0 else p.stdout[-2000:]
    check(isinstance(made, dict) and made == {
        "tv_remove": False, "tv_dist": os.path.join(work, "../../dist"),
        "tv_linux_program": os.path.join(work, "../../dist/linux/torvane-scan"),
        "tv_report_program": os.path.join(work, "../../dist/linux/torvane-report"),
        "tv_linux_dir": "/var/tmp/torvane", "tv_linux_remote_program": "/var/tmp/torvane/torvane-scan",
        "tv_linux_record": "/var/tmp/torvane/record.json", "tv_linux_paths": ["/"],
        "tv_windows_dir": r"C:\ProgramData\Torvane",
        "tv_windows_remote_program": r"C:\ProgramData\Torvane\torvane-scan.exe",
        "tv_windows_record": r"C:\ProgramData\Torvane\record.json", "tv_windows_root": "C:\\",
        "tv_windows_paths": ["C:\\"],
        "tv_scan_prefix": [], "tv_scan_environment": {}},
        "the play's defaults: %r" % (made,))

    # The Windows play: syntax, modules and variables as Ansible reads them.
    win_inventory = os.path.join(work, "windows.ini")
    with open(win_inventory, "w") as f:
        f.write("[windows]\ndesk-17 ansible_connection=winrm\n[linux]\nweb-01\n")
    p = subprocess.run(["ansible-playbook", "--syntax-check", "-i", win_inventory, playbook],
                       capture_output=True, env=env)
    check(p.returncode == 0, "--syntax-check: %r %r" % (p.stdout[-2000:], p.stderr[-2000:]))
    p = subprocess.run(["ansible-playbook", "--list-tasks", "-i", win_inventory, playbook],
                       capture_output=True, env=env)
    check(p.returncode == 0 and b"End worm processes and scan, writing the record" in p.stdout,
          "the Windows play's tasks are listed: %r" % p.stdout[-2000:])
finally:
    close_connections()
    if listener:
        listener.close()
    for machine in machines.values():
        if machine["proc"].poll() is None:
            os.killpg(machine["proc"].pid, signal.SIGTERM)
            try:
                machine["proc"].wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(machine["proc"].pid, signal.SIGKILL)
                machine["proc"].wait()
    if stuck:
        subprocess.run(["chattr", "-i", stuck], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

print("ansible test:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
