# shellcheck shell=bash
# The Wine side shared by the Sign.dll checks (wine_check.sh,
# unload_check.sh), sourced: a fresh prefix of their own, the test roots in
# its registry, a catalog in the folder the own route searches.

# tv_fresh_prefix TAG FIXTURES: checks that FIXTURES holds the signing
# fixtures (sets fx to its absolute path), makes the work folder $work
# (/tmp/tv-TAG.*) with a fresh WINEPREFIX inside, removed with its
# wineserver on exit; code page 936 (GBK).
tv_fresh_prefix() {
  fx=$(cd "$2" && pwd)
  [ -f "$fx/stamp" ] || { echo "FAIL: no fixtures in $fx"; exit 1; }
  work=$(mktemp -d "/tmp/tv-$1.XXXXXX")
  export WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=zh_CN.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
}

# tv_patch_byte FILE OFFSET: adds one to the byte at OFFSET, so the file
# differs from what it was whatever that byte held.
tv_patch_byte() {
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# win PATH: the Windows form of a Unix path (drive Z:).
win() { echo "Z:$1" | tr / '\\'; }

# tv_boot_prefix ROOT.der...: starts the prefix and adds the roots to its
# registry's ROOT store; prints their thumbprints, one a line.
tv_boot_prefix() {
  "$(sh "$(dirname "${BASH_SOURCE[0]}")/../wine/loader.sh")" wineboot -i >/dev/null 2>&1 || true
  "$(dirname "${BASH_SOURCE[0]}")/../wine/keep_server.sh"
  "$(dirname "${BASH_SOURCE[0]}")/add_root.sh" "$work" "$@"
}

# tv_system_catalog CATALOG_TOOL FILE...: a catalog listing the files, as
# test.cat in the system catalog folder the own route searches. Folder
# names are matched without regard to case, so the one the prefix already
# has is used.
tv_system_catalog() {
  local tool=$1 sys32=$WINEPREFIX/drive_c/windows/system32 catroot catdir file
  shift
  catroot=$(find "$sys32" -maxdepth 1 -iname catroot -print -quit)
  catdir="${catroot:-$sys32/CatRoot}/{F750E6C3-38EE-11D1-85E5-00C04FC295EE}"
  mkdir -p "$catdir"
  local members=()
  for file in "$@"; do members+=("$(win "$file")"); done
  "$(sh "$(dirname "${BASH_SOURCE[0]}")/../wine/loader.sh" "$tool")" "$tool" "$(win "$catdir/test.cat")" "${members[@]}" >/dev/null
}
