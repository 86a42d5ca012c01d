#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need on a fresh
# Debian 12 machine; with "main", only what scripts/main.sh needs. Does
# nothing when all of it is there already.
# Usage: scripts/setup.sh [main]
set -euo pipefail

# What scripts/main.sh needs: the native and the shipped Windows builds and
# their packages.
packages=(
  cmake ninja-build g++ python3 file dpkg-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64 mingw-w64-tools
  googletest libgtest-dev libglib2.0-dev pkg-config ccache
)
# What the tests and the benchmarks need besides.
if [ "${1:-all}" != main ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix
    clang libclang-rt-14-dev
    wine64 wine wine32:i386 xvfb xauth xdotool x11-utils imagemagick fonts-wqy-zenhei locales
    openssl osslsigncode
    man-db groff-base
    ansible openssh-server
    clamav yara hyperfine time
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Wine's 32-bit part (the shipped x86 build runs under it) is an i386 package.
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "${1:-all}" != main ] || exit 0

# Wine takes the ANSI code page from the locale: zh_CN.UTF-8 gives GBK (936).
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  echo "setup: generating the zh_CN.UTF-8 locale"
  sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
