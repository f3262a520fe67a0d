#!/usr/bin/env bash
# Makes the 32-bit Wine the tests start the shipped i686 programs with, in
# .cache/wine32 (kept out of git; delete it to start again):
#   qemu-i386  qemu's user-mode i386 emulator, a static program taken from
#              bookworm-backports' qemu-user; bookworm's own 7.2 costs about a
#              minute of CPU for each Wine process. It is fetched with an apt
#              configuration of its own, so the machine's apt sources and
#              packages stay as they are.
#   root/      an i386 Debian bookworm with wine32, and the native 64-bit
#              wineserver of exactly the same Wine version (see tools/wine32).
# Does nothing for what is already there. Needs root, debootstrap and the
# Debian mirror (TRELLVANE_DEBIAN_MIRROR, else deb.debian.org).
set -euo pipefail
cd "$(dirname "$0")/.."
tools=$PWD/tools
cache=$PWD/.cache/wine32
mirror=${TRELLVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
mkdir -p "$cache"

fetch_emulator() {
    local apt_dir="$cache/apt"
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d" "$apt_dir/preferences.d"
    echo "deb [signed-by=$keyring] $mirror bookworm-backports main" >"$apt_dir/sources.list"
    : >"$apt_dir/status"
    local apt_options=(
        -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
        -o Dir::Etc::PreferencesParts="$apt_dir/preferences.d" -o Dir::State::Lists="$apt_dir/lists"
        -o Dir::State::Status="$apt_dir/status" -o Dir::Cache="$apt_dir" -o Debug::NoLocking=1
        -o APT::Sandbox::User=root)
    apt-get "${apt_options[@]}" -q update
    (cd "$apt_dir" && apt-get "${apt_options[@]}" -q download qemu-user/bookworm-backports)
    dpkg-deb --fsys-tarfile "$apt_dir"/qemu-user_*.deb | tar -xO ./usr/bin/qemu-i386 >"$cache/qemu-i386.new"
    chmod 755 "$cache/qemu-i386.new"
    mv "$cache/qemu-i386.new" "$cache/qemu-i386"
    rm -rf "$apt_dir"
}

make_root() {
    local new="$cache/root.new"
    # A half-made root of an interrupted run: its mounts lived in a mount
    # namespace of their own, gone with it, so it is plain files.
    rm -rf --one-file-system "$new"
    unshare --mount --propagation private \
        debootstrap --arch=i386 --variant=minbase bookworm "$new" "$mirror"
    in_root() { TRELLVANE_I386_ROOT="$new" "$tools/wine32" --command env DEBIAN_FRONTEND=noninteractive "$@"; }
    in_root apt-get -q update
    # Wine's recommended packages that window programs use: the X extensions
    # and the fonts. The rest (OpenGL with Mesa's LLVM, GStreamer, printing,
    # Kerberos, ...) would double the set-up time, all of it emulated.
    in_root apt-get -q install -y --no-install-recommends wine32 fonts-wine fonts-liberation \
        libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1
    local version
    version=$(in_root dpkg-query -W -f='${Version}' wine32)
    # Only the server of wine64:amd64 is needed, and it needs only the C
    # library; the package itself would bring all of 64-bit Wine.
    in_root dpkg --add-architecture amd64
    in_root apt-get -q update
    in_root apt-get -q install -y --no-install-recommends libc6:amd64
    in_root sh -ec "cd /tmp && apt-get -q download wine64:amd64=$version
        dpkg-deb --fsys-tarfile wine64_*_amd64.deb | tar -x -C / ./usr/lib/wine/wineserver64
        rm wine64_*_amd64.deb"
    in_root apt-get clean
    echo "wine32 $version" >"$new/.trellvane-ready"
    rm -rf --one-file-system "$cache/root"
    mv "$new" "$cache/root"
}

if ! "$cache/qemu-i386" --version >/dev/null 2>&1; then
    echo "Fetching qemu's i386 emulator from bookworm-backports ..."
    fetch_emulator
fi
"$cache/qemu-i386" --version | head -n1

if [ ! -f "$cache/root/.trellvane-ready" ]; then
    echo "Making the i386 Debian with 32-bit Wine in $cache/root ..."
    . "$tools/wine32-session.sh"
    trap trellvane_unregister_i386 EXIT
    trellvane_register_i386
    make_root
fi
echo "32-bit Wine: $(cat "$cache/root/.trellvane-ready")"
