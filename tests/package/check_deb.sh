#!/usr/bin/env bash
# The Debian package as a user gets it: dpkg installs it into a scratch root
# (not into this system), each man page renders without a warning and names
# the build's version, every installed tool has a man page and the other way
# round, each tool reports the build's version and does its job from there,
# and the guide's pages and pictures are all there.
# Usage: check_deb.sh PACKAGE.deb VERSION [DEMO_FOLDER]
set -euo pipefail
deb=$1 version=$2 demo=${3:-}
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$deb" ] || fail "$deb not made (scripts/package.sh)"

[ "$(dpkg-deb -f "$deb" Package)" = torvane ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
grep -q 'libglib2.0-0' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "Depends lacks GLib: $(dpkg-deb -f "$deb" Depends)"

scratch=$(mktemp -d /tmp/tv-deb.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
# The scratch root's package database knows none of the libraries the tools
# need (this system has them), hence --force-depends.
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
  --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
dpkg --root="$root" -s torvane | grep -q '^Status: install ok installed' || fail "not installed in the scratch root"

bin=$root/usr/bin man1=$root/usr/share/man/man1
tools=$(cd "$bin" && ls)
pages=$(cd "$man1" && ls | sed 's/\.1\.gz$//')
[ -n "$tools" ] || fail "no tool installed"
[ "$tools" = "$pages" ] || fail "tools ($(echo $tools)) and man pages ($(echo $pages)) differ"

for tool in $tools; do
  said=$("$bin/$tool" --version) || fail "$tool --version failed"
  [ "$said" = "$tool $version" ] || fail "$tool --version said: $said"
  page=$man1/$tool.1.gz
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/warnings") || fail "man -l $page"
  [ ! -s "$scratch/warnings" ] || { cat "$scratch/warnings"; fail "warnings rendering $tool.1"; }
  grep -q "^NAME" <<<"$text" || fail "$tool.1 has no NAME section"
  grep -q "^       $tool " <<<"$text" || fail "$tool.1 does not name $tool"
  grep -q "Torvane $version" <<<"$text" || fail "$tool.1 does not give version $version"
  grep -q "^EXIT STATUS" <<<"$text" || fail "$tool.1 has no EXIT STATUS section"
  echo "ok: $tool --version, man $tool"
done

# The tools at work, run from the scratch root.
if [ -n "$demo" ]; then
  status=0
  out=$("$bin/torvane-scan" "$demo") || status=$?
  [ "$status" = 1 ] || fail "torvane-scan on the demo folder: exit $status"
  grep -q '^Trojan.Morvex.Gen: ' <<<"$out" || fail "torvane-scan found nothing in the demo folder"
  clean=$(find "$demo" -name 'clean_tool.exe' | head -n 1)
  status=0
  out=$("$bin/sign-verify" "$clean" 2>/dev/null) || status=$?
  [ "$status" = 1 ] || fail "sign-verify on an unsigned image: exit $status"
  grep -q '^  modern:  not verified' <<<"$out" || fail "sign-verify gave no modern verdict: $out"
  status=0
  "$bin/torvane-scan" --report "$scratch/record.json" "$demo" >/dev/null || status=$?
  [ "$status" = 1 ] || fail "torvane-scan --report on the demo folder: exit $status"
  status=0
  out=$("$bin/torvane-report" "$scratch/record.json") || status=$?
  # 1: the demo's detections are still on disk, so this machine needs attention.
  [ "$status" = 1 ] || fail "torvane-report over the demo's record: exit $status"
  grep -q "^$(hostname)" <<<"$out" || fail "torvane-report does not name this host: $out"
  echo "ok: torvane-scan, sign-verify and torvane-report work from the scratch root"
fi

doc=$root/usr/share/doc/torvane/zh-CN
for page in README.md torvane.md torvane-scan.md sign-verify.md; do
  [ -s "$doc/$page" ] || fail "guide page $page not installed"
done
for picture in $(grep -oh 'images/[a-z-]*\.png' "$doc"/*.md | sort -u); do
  [ -s "$doc/$picture" ] || fail "the guide shows $picture, which is not installed"
done
echo "PASS: $deb installs; $(echo $tools) report $version and have their man pages"
