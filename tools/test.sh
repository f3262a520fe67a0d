#!/usr/bin/env bash
# Builds the three presets and runs every test: the window-free logic natively
# under sanitizers, then the x86_64 Windows programs under Wine on a virtual
# display, the demo, which checks its verdicts, and last the shipped i686
# programs under the emulated 32-bit Wine (tools/wine32). Prints CTest's
# summaries and one line per suite; exits non-zero if anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

for preset in host win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
done

ctest --preset host -j"$jobs"
# The release archives, with the check that the programs need no DLL of ours.
tools/release.sh

WINE_PREFIX_DIR="$root/build/wineprefix"
TRELLVANE_DISPLAY=own
. "$root/tools/wine-session.sh"
. "$root/tools/wine32-session.sh"
trap 'trellvane_stop_wine32; trellvane_stop_wine' EXIT
trellvane_start_wine

# A failing suite does not keep the others from running.
summary=()
run_suite() { # NAME COMMAND...
    local start=$SECONDS result=passed
    "${@:2}" || result=FAILED
    summary+=("$1: $result in $((SECONDS - start)) s")
}
# A Windows test that fails is run once more, and counts as failed only if it
# fails again: on a shared machine Wine now and then loses a process start or
# end under load. CTest prints the first failure with its output, so a test
# that needed the second run shows in the log.
WINDOWS_RETRY=(--repeat until-pass:2)
windows_suite() { # PRESET WINE-LOADER
    "$2" "$root/build/$1/bin/DesktopWarmUp.exe" </dev/null >/dev/null 2>&1 || true
    ctest --preset "$1" "${WINDOWS_RETRY[@]}"
}
emulated_suite() {
    echo "== The shipped 32-bit programs under the emulated i386 Wine =="
    trellvane_start_wine32 && windows_suite win32 "$root/tools/wine32"
}

# The runner's tests once more with Wine in a Japanese locale, where the ANSI
# code page is 932: there a double-byte character's second byte can look
# like "\" to 8-bit code. Wine takes the code page from the Unix locale.
code_page_932_suite() {
    if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
        echo "SKIPPED: the runner's tests in code page 932 (no ja_JP.UTF-8 locale; tools/setup.sh makes it)" >&2
        return 0
    fi
    LC_ALL=ja_JP.UTF-8 TRELLVANE_TEST_CODE_PAGE=932 ctest --preset win64 -L runner "${WINDOWS_RETRY[@]}"
}

run_suite "Windows tests, x86_64" windows_suite win64 "$WINE_LOADER"
run_suite "Runner tests, x86_64, code page 932" code_page_932_suite
run_suite "Demo" tools/demo.sh
run_suite "Library checker, native" sh -c 'cmake --preset native >/dev/null && cmake --build --preset native -j"$(nproc)" && ctest --preset native -j"$(nproc)"'
run_suite "Windows tests, i686 (emulated)" emulated_suite
trellvane_stop_wine32

printf '%s\n' "${summary[@]}"
[[ "${summary[*]}" != *FAILED* ]]
