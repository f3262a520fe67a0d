#!/usr/bin/env bash
# The demo: makes a handful of real audio tracks, converts them through the
# stand-in converter, the real runner and monitor, and our own analyser
# TrellvaneA (the runner's option -a), under Wine; then saves the results through the
# monitor's own Save Result command, prints them, writes a screenshot of the
# monitor and closes it. Uses the display in DISPLAY if there is one, else a
# virtual display of its own. Everything lands in build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
demo="$root/build/demo"
jobs=$(nproc)

# Configured once only: configuring again rewrites the tree's test lists
# while the test suites beside the demo (tools/test.sh) read them; the x86_64
# suite once failed so before any test ran (CMake: maximum recursion depth in
# one of those lists).
[ -f "$root/build/win64/CMakeCache.txt" ] || cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs" --target TrellvaneP TrellvaneG TrellvaneA StandInConverter \
    DemoDriver DesktopWarmUp >/dev/null

# Wine sees the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

rm -rf "$demo"
mkdir -p "$demo/app" "$demo/converter" "$demo/tracks" "$demo/out"
bin="$root/build/win64/bin"
cp "$bin/TrellvaneP.exe" "$bin/TrellvaneG.exe" "$bin/TrellvaneA.exe" "$demo/app/"
cp "$bin/StandInConverter.exe" "$bin/DemoDriver.exe" "$demo/converter/"

echo "Making the tracks ..."
tracks="$demo/tracks"
make_source() { sox -n -r 44100 -b 16 -c 2 "$1" synth 8 "${@:2}"; }
via_mp3() { # SOURCE TARGET LAME-OPTIONS...: encoded, then decoded back to WAV
    lame --quiet "${@:3}" "$1" "$demo/tmp.mp3"
    lame --quiet --decode "$demo/tmp.mp3" "$2"
    rm -f "$demo/tmp.mp3"
}
make_source "$tracks/01 - Rain, as recorded.wav" pinknoise vol 0.5
make_source "$tracks/02 - Organ chord, as recorded.wav" sawtooth 220 sawtooth 277.2 sawtooth 329.6 vol 0.25
via_mp3 "$tracks/01 - Rain, as recorded.wav" "$tracks/03 - Rain, back from MP3 128 kbps.wav" -b 128
# The organ chord's own lossy copies are not among the tracks: three pure
# sawtooth waves leave a codec too little to quantise for the grid tests to
# see at 96 kbps or VBR (27 and 7 of 78 frames pass, where chance is about 1
# in 9), and a band edge alone never makes a verdict.
via_mp3 "$tracks/01 - Rain, as recorded.wav" "$tracks/04 - Rain, back from MP3 96 kbps.wav" -b 96 --resample 44.1
via_mp3 "$tracks/01 - Rain, as recorded.wav" "$tracks/05 - Rain, back from MP3 VBR.wav" -V 5
lame --quiet -b 128 "$tracks/01 - Rain, as recorded.wav" "$tracks/06 - Rain, still an MP3.mp3"
# A name outside the ANSI code page of the demo's Wine (1252), and a track
# whose destination path passes 300 characters.
cp "$tracks/01 - Rain, as recorded.wav" "$tracks/07 - 雨の音 (Rain), as recorded.wav"
via_mp3 "$tracks/01 - Rain, as recorded.wav" "$tracks/08 - Rain, back from MP3 128 kbps, filed deep.wav" -b 128
deep="$demo/out/Reports filed in a folder whose name is as long as some tag-built folder names get"
deep+=", to take the destination path of the track past three hundred characters in all, which the"
deep+=" plain file calls of Windows do not take without a system setting"
mkdir -p "$deep"
# A rate at which the encoder keeps the band up to 20 kHz: only the codec's
# own quantisation grid gives it away.
via_mp3 "$tracks/01 - Rain, as recorded.wav" "$tracks/09 - Rain, back from MP3 320 kbps.wav" -b 320

arguments=()
for track in "$tracks"/*; do
    name=$(basename "$track")
    destination="$demo/out/${name%.*}.txt"
    case "$name" in 08\ -*) destination="$deep/${name%.*}.txt" ;; esac
    arguments+=("$(windows_path "$track")" "$(windows_path "$destination")")
done
long=$(windows_path "$deep/08 - Rain, back from MP3 128 kbps, filed deep.txt")
echo "The longest destination path has ${#long} characters."
[ "${#long}" -gt 300 ] || { echo "The long destination is too short for the demo." >&2; exit 1; }

# A prefix of its own when tools/test.sh runs it beside the suites.
WINE_PREFIX_DIR="${WINE_PREFIX_DIR:-$root/build/wineprefix}"
. "$root/tools/wine-session.sh"
trap trellvane_stop_wine EXIT
trellvane_start_wine
"$WINE_LOADER" "$bin/DesktopWarmUp.exe" </dev/null >/dev/null 2>&1 || true
# Wine has no font of its own for Japanese: the dialog font (Tahoma) takes
# the glyphs it lacks from a Debian CJK font (fonts-wqy-microhei), linked
# before the Windows fonts that Wine links it to by default and that a Wine
# prefix does not have.
if fc-list 2>/dev/null | grep 'wqy-microhei.ttc' >/dev/null; then
    links='wqy-microhei.ttc,WenQuanYi Micro Hei\0MSGOTHIC.TTC,MS UI Gothic\0MINGLIU.TTC,PMingLiU\0SIMSUN.TTC,SimSun'
    links+='\0GULIM.TTC,Gulim\0YUGOTHM.TTC,Yu Gothic UI\0MSJH.TTC,Microsoft JhengHei UI\0MSYH.TTC,Microsoft YaHei UI'
    links+='\0MALGUN.TTF,Malgun Gothic\0SEGUISYM.TTF,Segoe UI Symbol'
    "$WINE_LOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v Tahoma /t REG_MULTI_SZ /d "$links" /f </dev/null >/dev/null 2>&1 || true
else
    echo "No CJK font (fonts-wqy-microhei): the Japanese name shows as boxes in the screenshot." >&2
fi

echo "Converting $(( ${#arguments[@]} / 2 )) tracks through the stand-in converter ..."
"$WINE_LOADER" "$demo/converter/StandInConverter.exe" "$(windows_path "$demo/app/TrellvaneP.exe")" \
    --pass "-a" "${arguments[@]}" </dev/null
echo "Report files left by the runner: $(find "$demo/out" -type f | wc -l)"

"$WINE_LOADER" "$demo/converter/DemoDriver.exe" save-result "$(windows_path "$demo/Result.txt")" </dev/null
echo
echo "The monitor's saved table (build/demo/Result.txt):"
table=$(iconv -f UTF-16LE -t UTF-8 "$demo/Result.txt" | tr -d '\r')
echo "$table"
echo

# Each track's origin is in its name; the analyser only heard the audio.
wrong=$(awk -F ' [|] ' '
    $2 ~ /as recorded/ && $3 !~ /^CDDA/ { print }
    $2 ~ /back from MP3/ && $3 !~ /^MPEG/ { print }
    $2 ~ /still an MP3/ && $3 != "unknown" { print }' <<<"$table")
rows=$(grep -c . <<<"$table")

sleep 1 # let the table repaint after the save dialog
import -window TrellvaneG "$demo/monitor.png" 2>/dev/null || import -window root "$demo/monitor.png"
echo "Screenshot of the monitor: build/demo/monitor.png"

"$WINE_LOADER" "$demo/converter/DemoDriver.exe" close </dev/null
left=$(find "$demo/out" -type f | wc -l)
echo "Monitor closed; report files left: $left"
[ "$rows" -eq $(( ${#arguments[@]} / 2 )) ] || { echo "Expected a row per track." >&2; exit 1; }
[ -z "$wrong" ] || { echo "Verdicts that do not match the tracks' origin:" >&2; echo "$wrong" >&2; exit 1; }
[ "$left" -eq 0 ] || { echo "The monitor left report files behind." >&2; exit 1; }
