#!/usr/bin/env bash
# TrellvaneA's peak memory on a one-hour track (the issue's bound: 200 MB).
# The track never exists whole: a generator writes a WAV header for one hour
# of 16-bit stereo at 44.1 kHz (TRELLVANE_MEMORY_RATE=48000: at 48 kHz, where
# the track is also read back at 44.1 kHz and Opus's test runs), then ten
# seconds of noise over and over, into a named pipe that the analyser reads
# as its file.
#   tools/analyser_memory.sh          the native build, under /usr/bin/time -v
#   tools/analyser_memory.sh win32    the shipped 32-bit TrellvaneA.exe under
#                                     the emulated i386 Wine: the peak resident
#                                     and virtual size of its process
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build/memory
mkdir -p "$work"
pipe=$work/one-hour.wav
rm -f "$pipe"
mkfifo "$pipe"
trap 'rm -f "$pipe"' EXIT

generate() {
    python3 - "$pipe" "${TRELLVANE_MEMORY_RATE:-44100}" <<'PY'
import random, struct, sys
rate, channels, seconds = int(sys.argv[2]), 2, 3600
data = rate * channels * 2 * seconds
header = b"RIFF" + struct.pack("<I", 36 + data) + b"WAVE" + b"fmt " + struct.pack(
    "<IHHIIHH", 16, 1, channels, rate, rate * channels * 2, channels * 2, 16) + b"data" + struct.pack("<I", data)
random.seed(1)
block = struct.pack("<%dh" % (rate * channels * 10), *(random.randint(-6000, 6000) for _ in range(rate * channels * 10)))
with open(sys.argv[1], "wb") as out:
    out.write(header)
    for _ in range(seconds // 10):
        out.write(block)
PY
}

if [ "${1:-}" = win32 ]; then
    cmake --preset win32 >/dev/null
    cmake --build --preset win32 -j2 --target TrellvaneA >/dev/null
    generate &
    # Z: is the Linux file system; the i386 root sees the tree at its own path.
    tools/wine32-session.sh tools/wine32 build/win32/bin/TrellvaneA.exe "Z:${pipe//\//\\}" >"$work/report-win32.txt" &
    session=$!
    peak_rss=0 peak_vm=0
    while kill -0 "$session" 2>/dev/null; do
        for status in /proc/[0-9]*/status; do
            pid=${status#/proc/}; pid=${pid%/status}
            grep -qa 'TrellvaneA.exe' "/proc/$pid/cmdline" 2>/dev/null || continue
            rss=$(awk '/^VmHWM:/ {print $2}' "$status" 2>/dev/null || true)
            vm=$(awk '/^VmPeak:/ {print $2}' "$status" 2>/dev/null || true)
            [ -n "$rss" ] && [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
            [ -n "$vm" ] && [ "$vm" -gt "$peak_vm" ] && peak_vm=$vm
        done
        sleep 1
    done
    wait "$session"
    grep -E "Format|looks like|Reason" "$work/report-win32.txt" || true
    echo "TrellvaneA.exe (i686, emulated): peak resident $((peak_rss / 1024)) MB, peak virtual $((peak_vm / 1024)) MB" \
         "(the emulator and Wine included)"
else
    cmake --preset native >/dev/null
    cmake --build --preset native -j2 --target TrellvaneA >/dev/null
    generate &
    /usr/bin/time -v build/native/bin/TrellvaneA "$pipe" 2>"$work/time-native.txt" >"$work/report-native.txt"
    wait
    grep -E "Format|looks like|Reason" "$work/report-native.txt" || true
    grep -E "Maximum resident|Elapsed|User time" "$work/time-native.txt"
fi
