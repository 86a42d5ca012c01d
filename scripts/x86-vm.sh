#!/usr/bin/env bash
# Runs the x86 build's tests (what ships) under Wine on a machine whose
# kernel cannot run 32-bit programs: inside an emulated x86-64 machine
# (qemu, software emulation) booting a Debian 12 of its own, with Wine's
# 32-bit part, in a 64-bit (WoW64) prefix as scripts/test.sh makes one.
#   scripts/x86-vm.sh [CTEST_REGEX]       (default: every x86 test)
# The machine's disk is made once, in build/x86-vm/ (a minimal Debian from
# debootstrap, then scripts/setup.sh inside it: about ten minutes and 6 GB).
# A copy of the checkout (sources, the x86 build and its fixtures) is a
# second disk mounted at the same path, so the x86 build's tests run from
# build/x86 as they would here; the job's log comes back over 9p.
# Emulated, programs run several times slower than here: this is for the
# x86 rows that scripts/test.sh reports as not made, not for every run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pattern=${1:-.}
vm=$root/build/x86-vm
image=$vm/disk.img

need=()
for p in debootstrap qemu-system-x86; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# The machine's init: mounts, the checkout's copy at its path, the job, its
# log back through 9p, power off.
guest_init() {
  cat <<'EOF'
#!/bin/sh
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
mount -t proc proc /proc; mount -t sysfs sys /sys 2>/dev/null; mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm; mount -t devpts devpts /dev/pts; mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs -o size=4g tmpfs /tmp; mount -t tmpfs tmpfs /run
ip link set lo up 2>/dev/null
repo=$(cat /etc/tv-repo)
mkdir -p "$repo" /tv-out
mount /dev/vdb "$repo"
modprobe 9pnet_virtio; modprobe 9p
mount -t 9p -o trans=virtio,version=9p2000.L out /tv-out
sh /tv-out/job.sh > /tv-out/job.log 2>&1
sync
echo o > /proc/sysrq-trigger
sleep 60
EOF
}

make_disk() {
  local tree=$vm/tree
  rm -rf "$tree"
  mkdir -p "$tree"
  echo "x86-vm: a minimal Debian 12 for the emulated machine (debootstrap)"
  debootstrap --variant=minbase --include=linux-image-amd64,initramfs-tools,ca-certificates \
    bookworm "$tree" http://deb.debian.org/debian >"$vm/debootstrap.log" 2>&1
  mount -t proc proc "$tree/proc"
  mount --rbind /dev "$tree/dev"
  mount --rbind /sys "$tree/sys"
  trap 'umount -R "$tree/proc" "$tree/dev" "$tree/sys" 2>/dev/null || true' EXIT
  cp /etc/resolv.conf "$tree/etc/"
  mkdir -p "$tree/opt/tv"
  cp scripts/setup.sh "$tree/opt/tv/"
  echo "x86-vm: scripts/setup.sh inside it"
  chroot "$tree" /opt/tv/setup.sh >"$vm/setup.log" 2>&1
  umount -R "$tree/proc" "$tree/dev" "$tree/sys"
  trap - EXIT
  guest_init >"$tree/sbin/tv-init"
  chmod +x "$tree/sbin/tv-init"
  echo "$root" >"$tree/etc/tv-repo"
  cp -L "$tree/vmlinuz" "$vm/vmlinuz"
  cp -L "$tree/initrd.img" "$vm/initrd.img"
  echo "x86-vm: the disk image"
  mkfs.ext4 -q -F -d "$tree" "$image.new" 16G
  mv "$image.new" "$image"
  rm -rf "$tree"
}

[ -f "$image" ] || { mkdir -p "$vm"; make_disk; }
[ -f build/x86/CTestTestfile.cmake ] || scripts/build.sh x86

# The checkout goes to the machine as a disk of its own, mounted at the same
# path: Wine maps each program's image from its file, and pages mapped over
# 9p came back wrong there (programs on the share crashed, the same files
# copied into the machine ran). Hard links make the copy: the sources, the
# x86 build and what it links to (fixtures, downloads).
stage=$vm/checkout
rm -rf "$stage" "$vm/checkout.img"
mkdir -p "$stage/build"
for entry in * .ci; do
  [ "$entry" = build ] || cp -al "$entry" "$stage/"
done
for entry in x86 fixture-cache downloads; do
  [ ! -e "build/$entry" ] || cp -al "build/$entry" "$stage/build/"
done
mkfs.ext4 -q -F -d "$stage" "$vm/checkout.img" "$(( $(du -sm "$stage" | cut -f1) * 2 + 1024 ))M"
rm -rf "$stage"

# The job: the test scripts' interpreter where the build found it, a WoW64
# prefix as scripts/test.sh makes one, the x86 tests.
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' build/x86/CMakeCache.txt)
mkdir -p "$vm/out"
cat >"$vm/out/job.sh" <<EOF
set -u
mkdir -p "$(dirname "${python:-/usr/bin/python3}")"
[ -x "${python:-/usr/bin/python3}" ] || ln -sf /usr/bin/python3 "${python:-/usr/bin/python3}"
export WINEDEBUG=-all LANG=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX=/tmp/wow64
echo "machine: \$(uname -srm), \$(nproc) processors; 32-bit loader: \$(/usr/lib/wine/wine --version)"
started=\$(date +%s)
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
sh "$root/tests/wine/keep_server.sh"
echo "WoW64 prefix ready after \$(( \$(date +%s) - started )) s: \$(ls /tmp/wow64/drive_c/windows | grep -c -x -e system32 -e syswow64) of system32, syswow64"
status=0
ctest --test-dir "$root/build/x86" -R "\$(cat /tv-out/job.pattern)" -j\$(nproc) -V --timeout 7200 || status=\$?
echo "x86-vm: ctest status \$status after \$(( \$(date +%s) - started )) s"
EOF
printf '%s\n' "$pattern" >"$vm/out/job.pattern"
rm -f "$vm/out/job.log"

# The emulated processor is a plain x86-64 one: Wine's first process dies
# in signal delivery on the emulator's fullest model (protection keys).
echo "x86-vm: booting the emulated machine (tests: $pattern)"
timeout 4h qemu-system-x86_64 -machine q35 -accel tcg,thread=multi \
  -cpu qemu64,+ssse3,+sse4.1,+sse4.2,+popcnt,+cx16 -smp "$(nproc)" -m 8G \
  -nographic -no-reboot -kernel "$vm/vmlinuz" -initrd "$vm/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 init=/sbin/tv-init quiet" \
  -drive "file=$image,format=raw,if=virtio" -drive "file=$vm/checkout.img,format=raw,if=virtio" \
  -virtfs "local,path=$vm/out,mount_tag=out,security_model=passthrough,id=out" >"$vm/console.log" 2>&1 || true
rm -f "$vm/checkout.img"
cat "$vm/out/job.log"
grep -q "^x86-vm: ctest status 0 " "$vm/out/job.log"
