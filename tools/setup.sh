#!/usr/bin/env bash
# Installs what building and testing need on Debian (run as root), then
# builds the 32-bit and 64-bit Windows programs. --no-build only installs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ googletest g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine64 xvfb xauth imagemagick)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

[ "${1:-}" = --no-build ] && exit 0
for preset in win32 win64; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j"$(nproc)"
done
