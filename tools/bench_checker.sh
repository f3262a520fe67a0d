#!/usr/bin/env bash
# The library checker's speed and memory (native TrellvaneA), on tracks made
# here with sox (kept in build/bench-checker for the next run):
#   - a library of CHECKER_BENCH_TRACKS tracks (100) of CHECKER_BENCH_MINUTES
#     minutes (4) as FLAC, checked with -j 1 and with -j 2: the speed-up, and
#     the minutes of audio checked per minute of wall time with -j 2;
#   - one FLAC of CHECKER_BENCH_LONG_MINUTES minutes (60) checked with -j 1:
#     the peak memory of the process, that is of one worker and the program.
# CHECKER_BENCH_SOURCE=corpus makes the library's tracks from the genuine
# items of tools/corpus.sh instead (each track a run of consecutive items,
# starting one item further on than the track before), so that the engine
# works on music as in a real library; the long FLAC stays sox's.
# Goals: a speed-up of at least 1.8, at least 200 minutes per minute, at most
# 200 MB. The figures depend on idle cores: the load is printed with them.
set -euo pipefail
cd "$(dirname "$0")/.."
tracks=${CHECKER_BENCH_TRACKS:-100}
minutes=${CHECKER_BENCH_MINUTES:-4}
long_minutes=${CHECKER_BENCH_LONG_MINUTES:-60}
cmake --preset native >/dev/null
cmake --build --preset native -j"$(nproc)" --target TrellvaneA >/dev/null
checker=$PWD/build/native/bin/TrellvaneA
work=build/bench-checker
source=${CHECKER_BENCH_SOURCE:-sox}
library=$work/library-${tracks}x${minutes}min
[ "$source" = corpus ] && library=$work/corpus-library-${tracks}x${minutes}min
mkdir -p "$library"
if [ "$source" = corpus ]; then
    mapfile -t items < <(find -H build/corpus/genuine -name '*.wav' -not -name '*-sr48-*' -not -name '*-up96-*' | sort)
    [ ${#items[@]} -gt 0 ] || { echo "bench: no corpus; run tools/corpus.sh first" >&2; exit 1; }
fi

# Pink noise that swells and fades: the band reaches the top, as a
# recording's, and FLAC has as much to decode as for loud music.
make_track() { # FILE SECONDS
    sox -n -r 44100 -b 16 -c 2 "$1" synth "$2" pinknoise vol 0.4 tremolo 0.3 80 2>/dev/null
}
# Enough consecutive corpus items (wrapping round) for SECONDS, cut to it.
make_corpus_track() { # FILE SECONDS START
    local parts=() k
    for ((k = 0; k < 40; k++)); do parts+=("${items[$(( ($3 + k) % ${#items[@]} ))]}"); done
    sox "${parts[@]}" -r 44100 -b 16 -c 2 "$1" trim 0 "$2" 2>/dev/null
}
for ((i = 1; i <= tracks; i++)); do
    track=$(printf '%s/track%03d.flac' "$library" "$i")
    [ -s "$track" ] && continue
    if [ "$source" = corpus ]; then
        make_corpus_track "$track" $((minutes * 60)) "$i"
    else
        make_track "$track" $((minutes * 60))
    fi
done
long=$work/long-${long_minutes}min.flac
[ -s "$long" ] || make_track "$long" $((long_minutes * 60))

timed() { # COMMAND... -> "wall cpu" in seconds (cpu: user and system)
    /usr/bin/time -f '%e %U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{ print $1, $2 + $3 }'
}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
read -r one cpu_one < <(timed "$checker" -j 1 --format csv "$library")
read -r two cpu_two < <(timed "$checker" -j 2 --format csv "$library")
audio=$((tracks * minutes))
printf '%d tracks of %d min: -j 1 %.1f s, -j 2 %.1f s, speed-up %.2f (goal 1.8)\n' "$tracks" "$minutes" "$one" "$two" \
    "$(echo "$one / $two" | bc -l)"
printf 'with -j 2: %.0f minutes of audio per minute of wall time (goal 200)\n' "$(echo "$audio * 60 / $two" | bc -l)"
# What a busy machine does not hide: the work per core, from the CPU time.
printf 'CPU time: %.1f s with -j 1, %.1f s with -j 2: %.0f times real time per core\n' "$cpu_one" "$cpu_two" \
    "$(echo "$audio * 60 / $cpu_one" | bc -l)"
peak=$(/usr/bin/time -f '%M' "$checker" -j 1 --format csv "$long" 2>&1 >/dev/null | tail -1)
printf 'one %d-minute FLAC with -j 1: peak memory %.0f MB (goal 200)\n' "$long_minutes" "$(echo "$peak / 1024" | bc -l)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
