#!/usr/bin/env bash
# Builds the 64-bit programs and runs the benchmarks under Wine on a virtual
# display: the runner's added time per track, the log's cost per line
# through the real link, and the speed-up of converting with two threads.
# "bench.sh overhead", "bench.sh log" or "bench.sh parallel" runs one;
# "bench.sh parallel equal" or "bench.sh parallel one-long" one album of it;
# "bench.sh accuracy" measures the analyser TrellvaneA instead (see there).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# "bench.sh accuracy": TrellvaneA's native build over the corpus of
# tools/corpus.sh, one track after another on one core.
if [ "${1:-}" = accuracy ]; then
    exec tools/accuracy.sh
fi
# "bench.sh checker": the library checker's speed-up, rate and memory.
[ "${1:-}" = checker ] && exec tools/bench_checker.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$(nproc)"

WINE_PREFIX_DIR="$root/build/wineprefix"
TRELLVANE_DISPLAY=own
. "$root/tools/wine-session.sh"
trap trellvane_stop_wine EXIT
trellvane_start_wine
which=${1:-all}
if [ "$which" = all ] || [ "$which" = overhead ]; then
    "$WINE_LOADER" "$root/build/win64/bin/runner_overhead_bench.exe"
fi
if [ "$which" = all ] || [ "$which" = log ]; then
    "$WINE_LOADER" "$root/build/win64/bin/log_append_bench.exe"
fi
if [ "$which" = all ] || [ "$which" = parallel ]; then
    # The speed-up depends on idle cores: show how busy the machine was.
    echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
    "$WINE_LOADER" "$root/build/win64/bin/parallel_bench.exe" ${2:+"$2"}
    echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
