#!/usr/bin/env bash
# Builds the three presets and runs every test: the window-free logic natively
# under sanitizers, then the Windows programs under Wine on a virtual display.
# Ends with the demo, which checks its verdicts. Prints CTest's summaries;
# exits non-zero if anything fails.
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
trap trellvane_stop_wine EXIT
trellvane_start_wine
"$WINE_LOADER" "$root/build/win64/bin/DesktopWarmUp.exe" </dev/null >/dev/null 2>&1 || true
ctest --preset win64
# The runner's tests once more with Wine in a Japanese locale, where the ANSI
# code page is 932: there a double-byte character's second byte can look
# like "\" to 8-bit code. Wine takes the code page from the Unix locale.
if locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    LC_ALL=ja_JP.UTF-8 TRELLVANE_TEST_CODE_PAGE=932 ctest --preset win64 -L runner
else
    echo "SKIPPED: the runner's tests in code page 932 (no ja_JP.UTF-8 locale; tools/setup.sh makes it)" >&2
fi
tools/demo.sh
