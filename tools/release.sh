#!/usr/bin/env bash
# Makes the release archives build/release/Trellvane-<version>-win32.zip and
# -win64.zip, each with TrellvaneP.exe, TrellvaneG.exe and SETUP.txt, after
# checking that the programs import nothing but system DLLs, carry their
# manifest and version information, and that the shipped 32-bit ones start
# (under the emulated 32-bit Wine, tools/wine32).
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

version=$(sed -n 's/^project(Trellvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# Resource types: RT_MANIFEST 0x18, RT_VERSION 0x10, RT_GROUP_ICON 0x0e.
resource_ids() { # OBJDUMP EXE: "type id" in hex for each resource
    "$1" -p "$2" | awk '
        /^[0-9a-f]+   Entry: ID: / { type = $4; sub(",", "", type) }
        /^[0-9a-f]+     Entry: ID: / { id = $4; sub(",", "", id); print type, id }'
}

fail() { echo "$1" >&2; exit 1; }

# The manifest and version resources, with the values the programs promise:
# no virtualisation (asInvoker), long paths, Windows 7 to 11, per-monitor DPI
# (v2, then v1); for the monitor also common controls 6 and its icon.
check_resources() { # OBJDUMP OBJCOPY EXE DESCRIPTION
    local exe=$3 ids rsrc line
    ids=$(resource_ids "$1" "$exe")
    grep -qx "0x000018 0x000001" <<<"$ids" || fail "$exe has no manifest"
    grep -qx "0x000010 0x000001" <<<"$ids" || fail "$exe has no version information"
    rsrc="$(dirname "$exe")/resources.bin"
    "$2" -O binary --only-section=.rsrc "$exe" "$rsrc"
    local manifest wanted
    manifest=$(strings -n 3 "$rsrc")
    for wanted in 'level="asInvoker"' '<longPathAware [^>]*>true<' \
                  '35138b9a-5d96-4fbd-8e2d-a2440225f93a' '4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38' \
                  '1f676c76-80e1-4239-95bb-83d0f6d0da78' '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' \
                  '<dpiAware [^>]*>true/pm<' '<dpiAwareness [^>]*>PerMonitorV2, PerMonitor<'; do
        grep -q -- "$wanted" <<<"$manifest" || fail "$exe: manifest lacks $wanted"
    done
    if [[ $(basename "$exe") == TrellvaneG.exe ]]; then
        grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" ||
            fail "$exe: manifest lacks common controls 6"
        grep -q "^0x00000e " <<<"$ids" || fail "$exe has no icon"
    fi
    # Version strings, UTF-16: each name is followed by its value.
    local strings_found
    strings_found=$(strings -e l -n 1 "$rsrc" | tr '\n' '|')
    rm -f "$rsrc"
    for line in "FileDescription|$4" "ProductName|Trellvane" "FileVersion|$version" "ProductVersion|$version" \
                "OriginalFilename|$(basename "$exe")" "LegalCopyright|Copyright (C) "; do
        [[ "|$strings_found" == *"|$line"* ]] || fail "$exe: version information lacks $line"
    done
    echo "$(basename "$exe"): manifest and version $version (\"$4\")"
}

for preset in win32 win64; do
    case $preset in
        win32) tools=i686-w64-mingw32 ;;
        win64) tools=x86_64-w64-mingw32 ;;
    esac
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$(nproc)" --target TrellvaneP TrellvaneG >/dev/null
    for exe in TrellvaneP TrellvaneG; do
        check_imports "$tools-objdump" "build/$preset/bin/$exe.exe"
    done
    check_resources "$tools-objdump" "$tools-objcopy" "build/$preset/bin/TrellvaneP.exe" "Trellvane runner"
    check_resources "$tools-objdump" "$tools-objcopy" "build/$preset/bin/TrellvaneG.exe" "Trellvane monitor"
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
