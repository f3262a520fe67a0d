#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian (as root, or
# through sudo), makes the emulated 32-bit Wine the tests run the shipped
# programs with (tools/wine32-setup.sh, in .cache/wine32), builds the 32-bit
# and 64-bit Windows programs and runs the demo. --no-build only installs;
# --corpus also installs what tools/corpus.sh needs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ googletest g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine64 xvfb xauth imagemagick sox lame locales ffmpeg clang python3
          fluidsynth fluid-soundfont-gm sonic-pi-samples debootstrap fonts-wqy-microhei
          libavformat-dev libavcodec-dev libswresample-dev libpng-dev libcli11-dev nlohmann-json3-dev
          pkg-config chromium bc time twolame opus-tools)
# The analyser's accuracy corpus (tools/corpus.sh) draws on these too: about
# half a gigabyte that neither the build nor the tests need, so only with
# --corpus.
corpus_packages=(musescore-general-soundfont-lossless avldrums.lv2-soundfont freepats csound-soundfont
                 opl3-soundfont timidity vorbis-tools)
for option in "$@"; do
    [ "$option" = --corpus ] && packages+=("${corpus_packages[@]}")
done
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    "${as_root[@]}" apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
# A Japanese locale, in which the tests run the runner once more with Wine in
# code page 932.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    "${as_root[@]}" sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    "${as_root[@]}" locale-gen
fi

"${as_root[@]}" tools/wine32-setup.sh

for option in "$@"; do
    [ "$option" = --no-build ] && exit 0
done
for preset in win32 win64; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j"$(nproc)"
done

tools/demo.sh
