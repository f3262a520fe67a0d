# Sourced by the scripts that run 32-bit Windows programs (after
# tools/wine-session.sh, whose display they share): registers qemu's i386
# emulator with the kernel and starts one persistent wineserver for the 32-bit
# prefix build/wineprefix32; trellvane_stop_wine32 undoes exactly what was
# started. Needs root and the 32-bit Wine of tools/wine32-setup.sh.

WINE32_TOOL="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)/wine32"
WINE32_CACHE="$(dirname "$WINE32_TOOL")/../.cache/wine32"
WINE32_PREFIX="${TRELLVANE_WINE32_PREFIX:-$(dirname "$WINE32_TOOL")/../build/wineprefix32}"

BINFMT_DIR=/proc/sys/fs/binfmt_misc
trellvane_binfmt_mounted=""
trellvane_binfmt_entry=""
trellvane_wine32_server=""

# i386 ELF programs and libraries (type 2 or 3, machine 3), as qemu's own
# binfmt configuration matches them.
I386_ELF_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_ELF_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

trellvane_wine32_ready() {
    [ -f "$WINE32_CACHE/root/.trellvane-ready" ] && [ -x "$WINE32_CACHE/qemu-i386" ]
}

# Flag F opens the emulator now, so it also serves programs inside the i386
# root, where its path does not exist. The entry is named after this clone;
# one that is already there belongs to another run and is left to it.
trellvane_register_i386() {
    if [ ! -e "$BINFMT_DIR/register" ]; then
        mount -t binfmt_misc binfmt_misc "$BINFMT_DIR"
        trellvane_binfmt_mounted=yes
    fi
    local name
    name="trellvane-i386-$(printf %s "$WINE32_CACHE" | cksum | cut -d' ' -f1)"
    [ -e "$BINFMT_DIR/$name" ] && return 0
    printf ':%s:M::%s:%s:%s:F' "$name" "$I386_ELF_MAGIC" "$I386_ELF_MASK" \
        "$(cd "$WINE32_CACHE" && pwd -P)/qemu-i386" >"$BINFMT_DIR/register"
    trellvane_binfmt_entry="$BINFMT_DIR/$name"
}

trellvane_unregister_i386() {
    if [ -n "$trellvane_binfmt_entry" ]; then
        echo -1 >"$trellvane_binfmt_entry" 2>/dev/null || true
        trellvane_binfmt_entry=""
    fi
    if [ -n "$trellvane_binfmt_mounted" ]; then
        # Another run's entries keep the mount.
        if ! ls "$BINFMT_DIR" | grep -q '^trellvane-i386-'; then
            umount "$BINFMT_DIR" 2>/dev/null || true
        fi
        trellvane_binfmt_mounted=""
    fi
}

trellvane_start_wine32() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "The 32-bit Wine needs root (mounts, chroot, the kernel's binfmt_misc)." >&2
        return 1
    fi
    if ! trellvane_wine32_ready; then
        echo "No 32-bit Wine in $WINE32_CACHE: run tools/setup.sh." >&2
        return 1
    fi
    trellvane_register_i386 || return 1
    if [ ! -f "$WINE32_PREFIX/system.reg" ]; then
        echo "Making the 32-bit Wine prefix $WINE32_PREFIX ..."
        mkdir -p "$WINE32_PREFIX"
        "$WINE32_TOOL" wineboot --init </dev/null >/dev/null 2>&1 || true
        "$WINE32_TOOL" --server -w || return 1
    fi
    if "$WINE32_TOOL" --server -p 2>/dev/null; then
        trellvane_wine32_server=yes
    fi
    # Background services start here, so that they never hold CTest's pipes.
    "$WINE32_TOOL" wineboot </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$WINE32_PREFIX trellvane_unmanaged_windows "$WINE32_TOOL"
}

trellvane_stop_wine32() {
    if [ -n "$trellvane_wine32_server" ]; then
        "$WINE32_TOOL" --server -k 2>/dev/null || true
        "$WINE32_TOOL" --server -w 2>/dev/null || true
        trellvane_wine32_server=""
    fi
    trellvane_unregister_i386
}

# Run as a command, it wraps one: tools/wine32-session.sh COMMAND...
# (for example ctest --preset win32 -R Name), on a virtual display.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    WINE_PREFIX_DIR="$(dirname "$WINE32_TOOL")/../build/wineprefix"
    TRELLVANE_DISPLAY=own
    . "$(dirname "$WINE32_TOOL")/wine-session.sh"
    trap 'trellvane_stop_wine32; trellvane_stop_wine' EXIT
    trellvane_start_display
    trellvane_start_wine32
    "$@"
fi
