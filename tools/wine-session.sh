# Sourced by the scripts that run Windows programs: starts a virtual display
# (unless one is given), a Wine prefix inside the build tree and one
# persistent wineserver, and stops exactly those again on exit.
#
# Uses: WINE_PREFIX_DIR (the prefix), TRELLVANE_DISPLAY=own to force Xvfb.

# The loader through tools/wine64: the address layout fixed (see there).
WINE_LOADER="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine64"
WINE_SERVER=/usr/lib/wine/wineserver
export WINEPREFIX="${WINE_PREFIX_DIR:?}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

trellvane_xvfb_pid=""
trellvane_own_server=""

trellvane_stop_wine() {
    if [ -n "$trellvane_own_server" ]; then
        "$WINE_SERVER" -k 2>/dev/null || true
        "$WINE_SERVER" -w 2>/dev/null || true
    fi
    if [ -n "$trellvane_xvfb_pid" ]; then
        kill "$trellvane_xvfb_pid" 2>/dev/null || true
        wait "$trellvane_xvfb_pid" 2>/dev/null || true
    fi
}

trellvane_start_display() {
    if [ -n "${DISPLAY:-}" ] && [ "${TRELLVANE_DISPLAY:-}" != own ]; then
        return
    fi
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    trellvane_xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    [ -s "$fdfile" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$fdfile")"
    rm -f "$fdfile"
}

trellvane_start_wine() {
    trellvane_start_display
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        # A new prefix goes on setting itself up after wineboot returns; wait
        # for all of it, with a server that ends when the work is done.
        echo "Making the Wine prefix $WINEPREFIX ..."
        "$WINE_LOADER" wineboot --init </dev/null >/dev/null 2>&1 || true
        "$WINE_SERVER" -w
    fi
    # A server already running for this prefix (a script of ours that calls
    # another) is used as it is and left to whoever started it.
    if "$WINE_SERVER" -p 2>/dev/null; then
        trellvane_own_server=yes
    fi
    # Wine's background services start with the first program and keep its
    # standard streams; start them here, so that they never hold CTest's pipes.
    "$WINE_LOADER" wineboot </dev/null >/dev/null 2>&1 || true
    trellvane_unmanaged_windows "$WINE_LOADER"
}

# Xvfb runs no window manager. Wine hands windows with a caption to the
# window manager, and each time it hides one it waits two seconds for the
# manager to withdraw it, which here never happens: every closed dialog and
# every window destroyed cost two seconds, and the program that closed it
# answered nothing meanwhile. Wine then keeps its windows to itself and
# draws their frames as Windows does. Set in the prefix's user registry,
# once: the key is in user.reg from the next session on.
trellvane_unmanaged_windows() { # WINE
    if ! grep -qs '^"Managed"="N"' "$WINEPREFIX/user.reg"; then
        "$1" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
    fi
}
