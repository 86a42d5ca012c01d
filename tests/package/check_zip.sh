#!/usr/bin/env bash
# The Windows release zip: one folder named like the zip, holding the files
# of dist/x86 byte for byte and the Chinese guide with every picture it shows.
# Usage: check_zip.sh RELEASE.zip DIST_X86
set -euo pipefail
python3 - "$@" <<'PY'
import os, re, sys, zipfile
path, dist = sys.argv[1], sys.argv[2]
def fail(text):
    print("FAIL:", text)
    sys.exit(1)
if not os.path.isfile(path):
    fail(f"{path} not made (scripts/package.sh)")
zip_file = zipfile.ZipFile(path)
top = os.path.basename(path)[:-len(".zip")] + "/"
names = [n for n in zip_file.namelist() if not n.endswith("/")]
if any(not n.startswith(top) for n in names):
    fail(f"not all inside {top}: {names}")
for name in sorted(os.listdir(dist)):
    with open(os.path.join(dist, name), "rb") as f:
        if top + name not in names:
            fail(f"{name} of {dist} is not in the zip")
        if zip_file.read(top + name) != f.read():
            fail(f"{name} in the zip differs from {dist}/{name}")
guide = top + "docs/zh-CN/"
for page in ("README.md", "torvane.md", "torvane-scan.md", "sign-verify.md"):
    if guide + page not in names:
        fail(f"guide page {page} is not in the zip")
    for picture in re.findall(r"images/[a-z-]+\.png", zip_file.read(guide + page).decode("utf-8")):
        if guide + picture not in names:
            fail(f"{page} shows {picture}, which is not in the zip")
print(f"PASS: {path}: {len(os.listdir(dist))} files of {dist} and the Chinese guide")
PY
