#!/usr/bin/env python3
"""End-to-end checks of sign-verify on the signing fixtures.

usage: tool_test.py TOOL FIXTURES_DIR MODERN_DIR DEBIAN_DIR [WINE64]

FIXTURES_DIR is what tests/signing/make_fixtures.sh made, MODERN_DIR what
tests/signing/make_modern_fixtures.sh made (its verdicts.tsv says what the
modern profile and CheckFileSign_Own answer for each of its files). With
WINE64 the tool is the x64 Windows build, run in one fresh Wine prefix for
the whole script; there the system's verdict (the trust provider) stands
beside ours. Wine's provider accepts a chain whose top is missing, so where
no root is known it says "verified" and ours do not: the tool must flag it.
DEBIAN_DIR is what tests/signing/fetch_debian_signed.sh made (Debian's signed
EFI binaries and kernel and their CA); those files are checked when it has
been fetched (target tv_debian_signed), and the script says when it has not.
"""
import concurrent.futures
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

tool, fixtures, modern, debian = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
wine = sys.argv[5:6]
windows = bool(wine)
here = os.path.dirname(os.path.abspath(__file__))


def win_path(path):
    return shared_win_path(path, windows)


def run(*args):
    p = subprocess.run(wine + [tool, *args], capture_output=True, timeout=300)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def boot_prefix():
    """Makes the fresh prefix before the first call, so that no call of the
    tool also makes it: that call's standard error would carry Wine's own
    lines, and it is the only call seen (once, under load) to end with
    status 1 and no output at all."""
    subprocess.run(wine + ["wineboot", "-i"], capture_output=True, timeout=600)
    subprocess.run([os.path.join(here, "..", "wine", "keep_server.sh")], timeout=120)


def run_json(*args):
    rc, out, err = run("--json", *args)
    objects = []
    for line in out.splitlines():
        try:
            objects.append(json.loads(line))
        except ValueError as e:
            check(False, "JSON line %r: %s" % (line[:200], e))
    return rc, objects, err


def fx(name):
    return win_path(os.path.join(fixtures, name))


work = tempfile.mkdtemp(prefix="tv-sign-verify-")
if windows:
    # A Chinese system (ANSI code page 936): the exports deliver names in GBK.
    os.environ.update(WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all", LANG="zh_CN.UTF-8",
                      WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    boot_prefix()
try:
    # --help documents every option and the exit statuses.
    rc, out, err = run("--help")
    check(rc == 0, "--help exits 0 (got %d)" % rc)
    for word in ("--json", "--roots", "--catroot", "--time", "Exit status", "CheckFileSign_Own",
                 "CheckFileSign_Com"):
        check(word in out, "--help mentions %s" % word)

    # Usage errors: exit 2, one line on stderr naming the fault, nothing on stdout.
    for args, what in ((["--json"], "no FILE"), (["--bogus", fx("pe32.exe")], "unknown option"),
                       ([fx("pe32.exe"), "--roots"], "--roots without a path"),
                       (["--roots", win_path(os.path.join(work, "missing.pem")), fx("pe32.exe")],
                        "--roots on a missing path"),
                       (["--roots", fx("sha1-leaf.p7.txt"), fx("pe32.exe")], "--roots without a certificate"),
                       (["--catroot", fx("pe32.exe"), fx("pe32.exe")], "--catroot on a file")):
        rc, out, err = run(*args)
        check(rc == 2, "%s: exit 2 (got %d)" % (what, rc))
        check(re.fullmatch(r"sign-verify: [^\n]+ \(see sign-verify --help\)\r?\n", err) is not None and out == "",
              "%s: one usage line on stderr only: %r" % (what, err))

    # A --time that is not a UTC time of the form 'YYYY-MM-DD HH:MM:SS': one
    # line that says the form, exit 2, nothing on stdout.
    for value in ("2020-06-01T00:00:00", "2020-06-01", "2020-02-30 00:00:00", "1591000000",
                  "2020-06-01 00:00:00Z"):
        rc, out, err = run("--time", value, fx("pe32.exe"))
        check(rc == 2 and out == "" and err.count("\n") == 1 and "YYYY-MM-DD HH:MM:SS" in err and
              value in err, "--time %r: one-line usage error, exit 2 (got %d, %r)" % (value, rc, err))

    # --time judges a signature without a timestamp as of that time: the
    # signer of expired.exe is valid from 2019 to 2021 only.
    expired = win_path(os.path.join(modern, "expired.exe"))
    modern_root = win_path(os.path.join(modern, "root.pem"))
    for when, want in ((None, False), ("2020-06-01 00:00:00", True), ("2018-12-31 23:59:59", False)):
        rc, objects, err = run_json("--roots", modern_root, *(["--time", when] if when else []), expired)
        sig = objects[0]["modern"]["signatures"][0] if objects and objects[0]["modern"]["signatures"] else {}
        check(rc == (0 if want else 1) and sig.get("verified") == want and
              sig.get("time_source") == ("given time" if when else "current time") and
              (when is None or sig.get("signing_time") == when + " UTC"),
              "expired.exe at %s: verified %s (rc %d, %s)" % (when, want, rc, sig))

    # The roots three ways: PEM, DER, a folder holding both roots.
    folder = os.path.join(work, "roots")
    os.makedirs(folder)
    shutil.copy(os.path.join(fixtures, "root.der"), folder)
    shutil.copy(os.path.join(fixtures, "root-e3.pem"), folder)
    signed = ["sha1-leaf.exe", "md5-chain.exe", "sha1-chain64.exe", "sha1-e3.exe"]
    for roots, verified in ((fx("root.pem"), signed[:3]), (fx("root.der"), signed[:3]),
                            (win_path(folder), signed)):
        rc, objects, err = run_json("--roots", roots, *[fx(n) for n in signed])
        check(rc == (0 if verified == signed else 1), "--roots %s: exit status (got %d)" % (roots, rc))
        check(len(objects) == len(signed), "--roots %s: one object per file" % roots)
        for name, o in zip(signed, objects):
            want = name in verified
            check(o["file"] == fx(name) and o["readable"], "%s: file and readable" % name)
            check(o["modern"]["verified"] == want, "%s with %s: modern verified %s" % (name, roots, want))
            check(o["classic"]["result"] == (1 if want else 0),
                  "%s with %s: classic result %s" % (name, roots, o["classic"]))
            check(bool(o["modern"]["signatures"]), "%s: its signatures are listed" % name)
            for s in o["modern"]["signatures"]:
                check(set(s) == {"where", "verified", "signer", "digest", "signing_time",
                                 "time_source", "timestamp", "reason"}, "%s: signature keys %s" % (name, sorted(s)))
                check(s["signer"] and s["digest"] in ("md5", "sha1"), "%s: signer and digest %s" % (name, s))
                check((s["reason"] is None) == s["verified"], "%s: a reason exactly when failed" % name)
            check((o["modern"]["reason"] is None) == o["modern"]["verified"], "%s: file reason" % name)
            check(set(o) == {"file", "readable", "modern", "classic", "system", "differences"},
                  "%s: object keys %s" % (name, sorted(o)))
            check((o["system"] is not None) == windows, "%s: system verdict only on Windows" % name)

    # --roots twice: each file's root from its own source. A root file
    # holding only elliptic-curve certificates is no usage error: the tool
    # says what they are and goes on.
    ec = win_path(os.path.join(modern, "leaf-ecdsa.pem"))
    rc, objects, err = run_json("--roots", fx("root.der"), "--roots", fx("root-e3.pem"),
                                "--roots", ec, fx("sha1-leaf.exe"), fx("sha1-e3.exe"))
    check(rc == 0 and [o["modern"]["verified"] for o in objects] == [True, True],
          "--roots twice: both roots trusted (rc %d): %s" % (rc, objects))
    check("elliptic-curve keys, which these profiles cannot use" in err and "usage:" not in err,
          "elliptic-curve certificates named as such: %r" % err)

    # No roots: nothing verifies; on Linux the tool says why, and still
    # names the signer and digest. Wine's provider accepts these chains.
    rc, objects, err = run_json(fx("sha1-chain.exe"))
    check(rc == 1, "no roots: exit 1 (got %d)" % rc)
    o = objects[0] if objects else {}
    check(not o.get("modern", {}).get("verified", True), "no roots: modern not verified")
    sigs = o.get("modern", {}).get("signatures", [])
    check(sigs and sigs[0]["signer"] == "Torvane Chain Signer" and sigs[0]["digest"] == "sha1",
          "no roots: signer and digest still reported: %s" % sigs)
    if windows:
        check(o["system"]["result"] == 1, "Wine's provider accepts a chain without its root")
        check("modern not verified, system verified" in o["differences"],
              "the lenient system verdict is flagged: %s" % o["differences"])
    else:
        check("--roots" in err, "no roots: the tool says so: %r" % err)
        check(o.get("system") is None, "no system verdict on Linux")

    if windows:
        # The registry's ROOT store is a root source too: with the test root
        # there, no --roots is needed, and every verdict agrees.
        subprocess.run([os.path.join(here, "..", "sign", "add_root.sh"), work,
                        os.path.join(fixtures, "root.der")], check=True, capture_output=True)
        rc, objects, err = run_json(fx("sha1-chain.exe"))
        o = objects[0] if objects else {}
        check(rc == 0 and o.get("modern", {}).get("verified"), "registry root: modern verified (rc %d)" % rc)
        check(o.get("classic", {}).get("result") == 1 and o.get("system", {}).get("result") == 1,
              "registry root: classic and system verified: %s" % o)
        check(o.get("differences") == [], "registry root: no difference: %s" % o.get("differences"))

    # A BMPString common name: the same characters from every verdict (the
    # exports' ANSI bytes, GBK under Wine, read back by the tool).
    rc, objects, err = run_json("--roots", fx("root.pem"), fx("sha1-v1.exe"))
    o = objects[0] if objects else {}
    name = "\u6258\u74e6\u6d4b\u8bd5\u7b7e\u540d"
    check(rc == 0 and o["modern"]["signatures"][0]["signer"] == name, "BMPString signer: %s" % o)
    check(o["classic"]["name"] == name, "classic name %r" % o["classic"]["name"])
    if windows:
        check(o["system"]["name"] == name, "system name %r" % o["system"]["name"])

    # Unsigned, tampered and unreadable files, and the text form.
    tampered = os.path.join(work, "tampered.exe")
    data = bytearray(open(os.path.join(fixtures, "sha1-leaf.exe"), "rb").read())
    data[0x200] ^= 1
    open(tampered, "wb").write(data)
    empty = os.path.join(work, "empty.exe")
    open(empty, "wb").close()
    missing = win_path(os.path.join(work, "missing.exe"))
    rc, objects, err = run_json("--roots", fx("root.pem"), fx("pe32.exe"), win_path(tampered),
                                win_path(empty))
    check(rc == 1, "unsigned, tampered, empty: exit 1 (got %d)" % rc)
    for o in objects:
        check(not o["modern"]["verified"] and o["modern"]["reason"], "%s: not verified, with a reason" % o["file"])
        check(o["classic"]["result"] == 0, "%s: classic 0" % o["file"])
    rc, objects, err = run_json("--roots", fx("root.pem"), fx("sha1-leaf.exe"), missing)
    check(rc == 2, "an unreadable file: exit 2 (got %d)" % rc)
    check(len(objects) == 2 and objects[1] == {"file": missing, "readable": False},
          "unreadable file object: %s" % objects[1:])
    rc, out, err = run("--roots", fx("root.pem"), fx("sha1-leaf.exe"), fx("pe32.exe"))
    lines = out.splitlines()
    check(rc == 1, "text: exit 1 (got %d)" % rc)
    check(lines[0] == fx("sha1-leaf.exe") and lines[1] == "  modern:  verified",
          "text block starts with the path and the verdict: %s" % lines[:2])
    check(any(l.startswith("  classic: 1, status 0, \"TORVANE TEST SIGNER\"") for l in lines),
          "text: classic line: %s" % lines)

    # Every row of the modern fixtures' table: the modern verdict with each
    # signature (digest, verdict, timestamp time) and the classic answer
    # (result, status word, name) as tabled; a catalog row with its catalog
    # alone in the folder --catroot names.
    lines = [l.rstrip("\n").split("\t") for l in open(os.path.join(modern, "verdicts.tsv"))]
    rows = [dict(zip(lines[0], l)) for l in lines[1:]]
    check(len(rows) >= 20, "the modern table has its rows (%d)" % len(rows))

    def row_args(row):
        args = ["--roots", win_path(os.path.join(modern, "root.pem"))]
        if row["catalog"] != "-":
            args += ["--catroot", win_path(os.path.join(modern, "sysdir-" + row["catalog"].replace(".cat", ""),
                                                        "CatRoot"))]
        return args + [win_path(os.path.join(modern, row["file"]))]

    # The rows' runs are independent and, under Wine, mostly wait on its
    # server: four at a time, checked in the table's order.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        answers = list(pool.map(lambda row: run_json(*row_args(row)), rows))
    for row, (rc, objects, err) in zip(rows, answers):
        name, catalog = row["file"], row["catalog"]
        what = "%s%s" % (name, " in " + catalog if catalog != "-" else "")
        if len(objects) != 1:
            check(False, "%s: one object (rc %d, %r)" % (what, rc, err[-300:]))
            continue
        o = objects[0]
        want = row["modern"] == "verified"
        check(o["modern"]["verified"] == want, "%s: modern %s, got %s" % (what, row["modern"], o["modern"]))
        check(rc == (0 if want else 1), "%s: exit status %d" % (what, rc))
        sigs = o["modern"]["signatures"]
        if row["signatures"] != "-":
            got = []
            for sig in sigs:
                word = "verified" if sig["verified"] else (
                    "unsupported" if (sig["reason"] or "").startswith("not supported") else "failed")
                entry = "%s:%s" % (sig["digest"] or "", word)
                if sig["time_source"] == "timestamp":
                    entry += "@" + sig["signing_time"]
                if "over the bare digest" in (sig["timestamp"] or ""):
                    entry += "~bare"
                got.append(entry)
            expected = []
            for entry in row["signatures"].split():
                if "@" in entry:
                    head, when = entry.split("@")
                    when, bare = (when[:-5], "~bare") if when.endswith("~bare") else (when, "")
                    entry = head + "@" + time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime(int(when))) + bare
                expected.append(entry)
            check(got == expected, "%s: signatures %s, got %s" % (what, expected, got))
            said = " ".join("%s %s" % (sig["reason"] or "", sig["timestamp"] or "") for sig in sigs)
            check(row.get("reason", "") in said, "%s: reason %r, got %r" % (what, row.get("reason"), said))
        else:
            check([s["where"] for s in sigs if s["verified"]] == (["catalog " + catalog] if want else []),
                  "%s: the catalog named: %s" % (what, sigs))
        check(o["classic"]["result"] == int(row["classic"]) and o["classic"]["status"] == int(row["classic_status"]),
              "%s: classic %s status %s, got %s" % (what, row["classic"], row["classic_status"], o["classic"]))
        check((o["classic"]["name"] or "") == row["classic_name"], "%s: classic name %r, got %r" %
              (what, row["classic_name"], o["classic"]["name"]))

    # Real files no one here made: each verifies under the modern profile
    # with Debian's CA as the only root, as of the time they were fetched
    # (--time); the classic export answers 0 (SHA-256).
    files_txt = os.path.join(debian, "files.txt")
    if os.path.exists(files_txt):
        names = [l.strip() for l in open(files_txt) if l.strip()]
        check(len(names) >= 7, "the Debian files are listed (%d)" % len(names))
        fetched = int(open(os.path.join(debian, "fetch-time.txt")).read().split()[0])
        when = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(fetched))
        rc, objects, err = run_json("--roots", win_path(os.path.join(debian, "debian-ca.pem")),
                                    "--time", when,
                                    *[win_path(os.path.join(debian, "files", n)) for n in names])
        check(rc == 0, "Debian files: exit 0 (got %d)" % rc)
        for name, o in zip(names, objects):
            sigs = o["modern"]["signatures"]
            check(o["modern"]["verified"], "%s: modern verified: %s" % (name, o["modern"]))
            check(sigs and sigs[0]["digest"] == "sha256" and
                  sigs[0]["signer"].startswith("Debian Secure Boot Signer"), "%s: %s" % (name, sigs[:1]))
            check(sigs and sigs[0]["signing_time"] == when + " UTC" and
                  sigs[0]["time_source"] == "given time", "%s: checked at --time: %s" % (name, sigs[:1]))
            check(o["classic"]["result"] == 0, "%s: classic 0 (SHA-256)" % name)
            if not windows:
                check("modern verified, classic not verified" in o["differences"], "%s: flagged" % name)
    else:
        print("note: %s not fetched (target tv_debian_signed); Debian's files not checked" % debian)
finally:
    if windows:
        subprocess.run(["wineserver", "-k"], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
