#!/usr/bin/env bash
# Makes the release archives build/release/Trellvane-<version>-win32.zip and
# -win64.zip, each with TrellvaneP.exe, TrellvaneG.exe and SETUP.txt, after
# checking that the programs import nothing but system DLLs.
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
for archive in build/release/Trellvane-*.zip; do
    echo "$archive:"
    cmake -E tar tf "$archive" | sed 's/^/  /'
done
