#!/usr/bin/env bash
# Makes the release archives build/release/Trellvane-<version>-win32.zip and
# -win64.zip, each with TrellvaneP.exe, TrellvaneG.exe and SETUP.txt, after
# checking that the programs import nothing but system DLLs and that the
# shipped 32-bit ones start (under the emulated 32-bit Wine, tools/wine32).
set -euo pipefail
cd "$(dirname "$0")/.."

# DLLs every Windows has; anything else would have to ship with the programs.
system_dlls="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll shell32.dll shlwapi.dll user32.dll"

check_imports() { # OBJDUMP EXE
    local dll
    for dll in $("$1" -p "$2" | awk '/DLL Name:/ { print tolower($3) }'); do
        if [[ " $system_dlls " != *" $dll "* ]]; then
            echo "$2 imports $dll, which is not a system DLL" >&2
            return 1
        fi
    done
    echo "$(basename "$2"): imports $("$1" -p "$2" | awk '/DLL Name:/ { printf "%s ", $3 }')"
}

for preset in win32 win64; do
    case $preset in
        win32) objdump=i686-w64-mingw32-objdump ;;
        win64) objdump=x86_64-w64-mingw32-objdump ;;
    esac
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$(nproc)" --target TrellvaneP TrellvaneG >/dev/null
    for exe in TrellvaneP TrellvaneG; do
        check_imports "$objdump" "build/$preset/bin/$exe.exe"
    done
    (cd "build/$preset" && cpack -C Release >/dev/null)
done
# The 32-bit runner, alone with the monitor in a folder, must start the
# monitor, see its window and then fail on the missing analyser (exit code 2);
# any other code means one of them did not start or did not get that far. On a
# busy machine the emulated monitor may take longer to show its window than
# the runner waits (exit code 1); the monitor it started is then found by the
# next try.
check_start() { # FOLDER
    local folder="$1" code
    rm -rf "$folder"
    mkdir -p "$folder"
    cp build/win32/bin/TrellvaneP.exe build/win32/bin/TrellvaneG.exe "$folder/"
    : >"$folder/track.wav"
    (
        WINE_PREFIX_DIR="$PWD/build/wineprefix"
        TRELLVANE_DISPLAY=own
        . tools/wine-session.sh
        . tools/wine32-session.sh
        trap 'trellvane_stop_wine32; trellvane_stop_wine' EXIT
        trellvane_start_display
        trellvane_start_wine32
        for try in 1 2 3; do
            code=0
            tools/wine32 "$folder/TrellvaneP.exe" -i "Z:${folder//\//\\}\\track.wav" \
                -o "Z:${folder//\//\\}\\track.out" </dev/null >/dev/null 2>&1 || code=$?
            [ "$code" -eq 1 ] || break
        done
        tools/wine32 taskkill /im TrellvaneG.exe </dev/null >/dev/null 2>&1 || true
        if [ "$code" -ne 2 ]; then
            echo "The 32-bit runner and monitor did not start as they should (runner's exit code $code)" >&2
            exit 1
        fi
        echo "TrellvaneP.exe, TrellvaneG.exe (32-bit): start (try $try)"
    )
    rm -rf "$folder"
}
check_start "$PWD/build/release/start-check"

for archive in build/release/Trellvane-*.zip; do
    echo "$archive:"
    cmake -E tar tf "$archive" | sed 's/^/  /'
done
