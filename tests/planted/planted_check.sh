#!/usr/bin/env bash
# Each program of one build (x86 or x64) started from a folder that also
# holds "markers": libraries named as the libraries the program and its
# system libraries load by name, each of which leaves a file beside itself
# when it is loaded (planted_marker.cpp). Wine is told to prefer them over
# its own (native first for those names), as Windows searches the
# program's folder first. No marker may be loaded.
#
# The names are what each run loads (Wine's load trace of the same run
# without markers, this process only), less the libraries Windows always
# takes from its system folder: the KnownDLLs (below) and what they import,
# which Windows maps with them. Wine models neither, and its own builds of
# those libraries import others (user32.dll imports version.dll, say): that
# closure is read from Wine's libraries and left unplanted too, since on
# Windows a program's imports are KnownDLLs only (inspect_imports.sh). A
# library a program comes to load later is covered without a change here;
# the libraries each case must load are listed with it, so a run that
# loads nothing cannot pass. A control row loads a planted name with the
# default search on purpose and must be caught, so the markers and the
# overrides are known to work.
#
# Usage: planted_check.sh WINE MARKER.dll FIXTURES_DIR Sign.dll HOST.exe
#                         Torvane.exe torvane-scan.exe sign-verify.exe
#                         torvane-report.exe torvane-make-demo.exe
here=$(cd "$(dirname "$0")" && pwd)
# A machine whose kernel runs no 32-bit programs cannot start wine (the
# 32-bit loader): the run is skipped, and says why (exit 77, ctest's skip).
if ! why=$("$here/../wine/loader_starts.sh" "$1"); then
  echo "not run: $why"
  exit 77
fi
wine=$1 marker=$2 fx=$(cd "$3" && pwd) sign=$4 host=$5 torvane=$6 scan=$7 verify=$8 report=$9
make_demo=${10}
# shellcheck source-path=SCRIPTDIR source=../ui/wine_session.sh
. "$here/../ui/wine_session.sh"
WINE=$wine
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
[ -f "$fx/root.der" ] || { echo "FAIL: no signing fixtures in $fx"; exit 1; }
"$here/../sign/add_root.sh" "${tv_session_dir:?set by wine_session.sh}" "$fx/root.der" >/dev/null

# Windows 10's KnownDLLs, and the two the loader maps into every process.
known=(advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
  imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll
  oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll
  user32.dll wldap32.dll ws2_32.dll ntdll.dll kernelbase.dll)
is_known() { [[ " ${known[*]} " == *" $1 "* ]]; }
case $(basename "$WINE") in
  wine64) builtins=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows objdump=x86_64-w64-mingw32-objdump ;;
  *) builtins=/usr/lib/i386-linux-gnu/wine/i386-windows objdump=i686-w64-mingw32-objdump ;;
esac
[ -d "$builtins" ] || { echo "FAIL: no Wine libraries in $builtins"; exit 1; }
imports_of() { "$objdump" -p "$1" | sed -n 's/.*DLL Name: //p' | tr '[:upper:]' '[:lower:]'; }

# unplanted NAME...: of the libraries a process loaded, those never
# planted: the KnownDLLs, and what the KnownDLLs among them import as Wine
# builds them, level by level (on Windows their imports are mapped with
# them).
unplanted() {
  local list=() name i
  for name in "$@"; do is_known "$name" && list+=("$name"); done
  for ((i = 0; i < ${#list[@]}; ++i)); do
    [ -f "$builtins/${list[i]}" ] || continue
    while read -r name; do
      [[ " ${list[*]} " == *" $name "* ]] || list+=("$name")
    done < <(imports_of "$builtins/${list[i]}")
  done
  printf '%s\n' "${known[@]}" "${list[@]}"
}
# Loads that Wine makes in ways Windows does not, so no marker can tell
# anything of the program by them: uxtheme.dll delay-loads msimg32.dll
# through ntdll, which in Wine 8 ignores the process's default library
# folders (Windows' delay loads honour them).
wine_only=(msimg32.dll)

c=$WINEPREFIX/drive_c
win() { echo "$1" | sed "s|^$c|C:|" | tr / '\\'; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run_traced CASE OUT PROGRAM ARGS...: runs the program from C:\CASE with
# the load trace into $dir/OUT.trace and its output into $dir/OUT.out;
# a program with windows is ended once its dialog is up (its log exists).
run_traced() {
  local case=$1 out=$2 exe=$3
  shift 3
  local dir=$c/$case
  if [ "$case" = torvane ]; then
    WINEDEBUG=+pid,+loaddll "$WINE" "$(win "$dir/$exe")" "$@" >"$dir/$out.out" 2>"$dir/$out.trace" &
    local pid=$!
    for _ in $(seq 300); do
      compgen -G "$dir/AntiVirusLog_*.txt" >/dev/null && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.2
    done
    compgen -G "$dir/AntiVirusLog_*.txt" >/dev/null || fail "$case ($out): the dialog never came up"
    sleep 2
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    rm -f "$dir"/AntiVirusLog_*.txt
  else
    (cd "$dir" && WINEDEBUG=+pid,+loaddll timeout 120 "$WINE" "$(win "$dir/$exe")" "$@" \
       >"$dir/$out.out" 2>"$dir/$out.trace") || true
  fi
  tr -d '\r' < "$dir/$out.out" > "$dir/$out.tmp" && mv "$dir/$out.tmp" "$dir/$out.out"
}

# loaded_names TRACE EXE: the libraries the process of EXE loaded, lower
# case, one a line (the process is the one that loaded EXE).
loaded_names() {
  local pid
  pid=$(grep -m1 -i "Loaded L\".*\\\\\\\\$2\"" "$1" | cut -d: -f1)
  [ -n "$pid" ] || return 0
  grep "^$pid:.*:loaddll:.* Loaded L\"" "$1" | sed 's/.*Loaded L"//; s/".*//; s/.*\\//' \
    | tr '[:upper:]' '[:lower:]' | grep -v '\.exe$' | sort -u
}

# check CASE "NAMES IT MUST LOAD" "NAMES NOT PLANTED" EXE ARGS...: the
# trace run, the markers, the run with them (each run after reset_CASE,
# where the case has one).
check() {
  local case=$1 required=$2 skipped=$3 exe=$4
  shift 4
  local dir=$c/$case names=() loaded=() name
  local -a skip more
  reset_case "$case"
  run_traced "$case" plain "$exe" "$@"
  mapfile -t loaded < <(loaded_names "$dir/plain.trace" "$exe")
  ((${#loaded[@]})) || { fail "$case: no load of $exe in the trace"; return; }
  mapfile -t skip < <(unplanted "${loaded[@]}")
  read -ra more <<<"$skipped"
  skip+=("${wine_only[@]}" sign.dll "${more[@]}")
  for name in "${loaded[@]}"; do
    [[ " ${skip[*]} " == *" $name "* ]] || names+=("$name")
  done
  for name in $required; do
    [[ " ${names[*]} " == *" $name "* ]] || fail "$case: $name was not loaded by name"
  done
  for name in "${names[@]}"; do cp "$marker" "$dir/$name"; done
  local overrides
  overrides=$(IFS=,; echo "${names[*]%.*}")
  reset_case "$case"
  WINEDLLOVERRIDES="${overrides:+$overrides=n,b;}$WINEDLLOVERRIDES" run_traced "$case" planted "$exe" "$@"
  local ran=()
  for name in "${names[@]}"; do [ -e "$dir/$name.ran" ] && ran+=("$name"); done
  echo "$case: ${#names[@]} names planted (${names[*]:-none}); loaded: ${ran[*]:-none}"
  ((${#ran[@]} == 0)) || fail "$case: planted libraries loaded: ${ran[*]}"
}
reset_case() { if declare -F "reset_$1" >/dev/null; then "reset_$1"; fi; }

setup() {  # CASE FILE...: a folder for the case with FILEs in it
  local dir=$c/$1
  shift
  mkdir -p "$dir"
  cp "$@" "$dir/"
}

# Control: a bare-name load with the default search takes the marker.
setup control "$host" "$marker"
mv "$c/control/$(basename "$marker")" "$c/control/version.dll"
(cd "$c/control" && WINEDLLOVERRIDES="version=n,b;$WINEDLLOVERRIDES" \
   "$WINE" "$(win "$c/control/$(basename "$host")")" --plain version.dll >/dev/null 2>&1) || true
[ -e "$c/control/version.dll.ran" ] || fail "control: a plainly loaded marker left no trace"

# Sign.dll in a host that imports only the C runtime and the kernel: both
# exports verify a signed file (the system's route through wintrust.dll
# and crypt32.dll to the signer's name). Wine's user32.dll, which
# crypt32.dll imports, loads uxtheme.dll by bare name as it starts in a
# process, with the search of the host (which a library does not set; the
# programs below restrict theirs, and there it is planted).
setup sign "$host" "$sign" "$fx/sha1-leaf.exe"
check sign "wintrust.dll crypt32.dll" "uxtheme.dll" "$(basename "$host")" Sign.dll sha1-leaf.exe
grep -qx "CheckFileSign_Com 1 TORVANE TEST SIGNER" "$c/sign/planted.out" || fail "sign: Com answered $(head -1 "$c/sign/planted.out")"
grep -qx "CheckFileSign_Own 1 TORVANE TEST SIGNER" "$c/sign/planted.out" || fail "sign: Own answered $(tail -1 "$c/sign/planted.out")"

# The console tools, each on the paths that load the most: a scan that
# sweeps, logs and removes into the recycle bin; every verdict of a signed
# file; a report; the demo folder.
setup make-demo "$make_demo"
check make-demo "" "" "$(basename "$make_demo")" demo
setup scan "$scan"
# shellcheck disable=SC2317  # called through reset_case
reset_scan() {
  rm -rf "$c/scan/demo"
  cp -r "$c/make-demo/demo" "$c/scan/demo"
}
check scan "" "" "$(basename "$scan")" --sweep --log --remove --json --report report.json demo
for out in plain planted; do
  grep -q '"event":"removed"' "$c/scan/$out.out" || fail "scan: nothing removed ($out)"
done
setup verify "$verify" "$fx/sha1-leaf.exe"
check verify "wintrust.dll crypt32.dll" "" "$(basename "$verify")" sha1-leaf.exe
grep -q "system: *1" "$c/verify/planted.out" || fail "verify: system verdict: $(grep system: "$c/verify/planted.out")"
setup report "$report" "$c/scan/report.json"
check report "" "" "$(basename "$report")" report.json

# The dialog, up until its log is made.
setup torvane "$torvane"
check torvane "comctl32.dll uxtheme.dll" "" "$(basename "$torvane")"

exit $((failures != 0))
