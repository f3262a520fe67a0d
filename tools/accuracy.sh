#!/usr/bin/env bash
# TrellvaneA's accuracy and speed on the corpus of tools/corpus.sh (run that
# first; this may also run while it is still filling). Builds the native
# preset, analyses every item not yet measured (ACCURACY_JOBS at a time, nice
# 19) and prints tools/accuracy_table.py's table of held-out verdicts. Every item's line is kept in
# build/corpus/measured/, so a second run only measures new items; all of them
# are gathered in build/corpus/results.tsv. ACCURACY_CORPUS=DIR measures
# another corpus folder of the same layout instead; ACCURACY_OUT=DIR keeps
# the measured lines and results.tsv there instead of in the corpus folder
# (to measure a new engine without touching an earlier measurement). Each
# line also carries the engine's raw evidence (TrellvaneA --evidence), from
# which tools/fit_verdict.py fits the verdict and gives held-out figures.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
corpus=${ACCURACY_CORPUS:-$root/build/corpus}
[ -d "$corpus/genuine" ] || { echo "accuracy: no corpus; run tools/corpus.sh first" >&2; exit 1; }
nice -n 19 cmake --preset native >/dev/null
nice -n 19 cmake --build --preset native -j2 --target TrellvaneA >/dev/null
analyser=$root/build/native/bin/TrellvaneA
out=${ACCURACY_OUT:-$corpus}
measured=$out/measured
mkdir -p "$measured"

# One item: class, item, verdict, probability, family, band-limited line,
# seconds of audio, CPU seconds of the analyser (user and system), then the
# evidence: MP3, AAC and Vorbis frames tested and passed, and the wall; then
# the bitrate estimate in kbps ("128", "224-256", or empty: see below); then MP2's
# frames tested and passed, and on how many time bases the track was read;
# last Opus's frames tested and passed.
measure_one() { # item
    local item=$1 class name line report cpu verdict probability family limited seconds evidence bitrate mp2 opus
    class=$(basename "$(dirname "$item")")
    name=$(basename "$item" .wav)
    line=$measured/$class/$name.tsv
    # A line without the evidence, bitrate, MP2, readings and Opus columns was measured by an older engine.
    [ -s "$line" ] && [ "$(awk -F '\t' '{ print NF; exit }' "$line")" -ge 21 ] && return 0
    mkdir -p "$measured/$class"
    report=$(/usr/bin/time -f '%U %S' -o "$line.time" "$analyser" -v --evidence "$item" 2>/dev/null) || true
    cpu=$(awk '{ print $1 + $2 }' "$line.time")
    verdict=unqualified
    grep -q "looks like CDDA" <<<"$report" && verdict=CDDA
    grep -q "looks like MPEG" <<<"$report" && verdict=MPEG
    probability=$(grep -m1 "looks like" <<<"$report" | sed -E 's/.*probability ([0-9]+)%.*/\1/' || true)
    family=$(grep -m1 "^Believed codec family:" <<<"$report" | sed 's/^Believed codec family: //' || true)
    limited=$(grep -m1 "^Band-limited at" <<<"$report" | sed -E 's/^Band-limited at ([0-9]+) Hz.*/\1/' || true)
    seconds=$(grep -m1 "^Format:" <<<"$report" | sed -E 's/.*, ([0-9.]+) s$/\1/' || true)
    evidence=$(grep -m1 "^Evidence:" <<<"$report" | awk '{ printf "%s\t%s\t%s\t%s\t%s\t%s\t%s", $3, $4, $6, $7, $9, $10, $12 }' || true)
    [ -n "$evidence" ] || evidence=$'\t\t\t\t\t\t'
    mp2=$(grep -m1 "^Evidence:" <<<"$report" | awk '{ printf "%s\t%s\t%s", $14, $15, $17 }' || true)
    [ -n "$mp2" ] || mp2=$'\t\t'
    opus=$(grep -m1 "^Evidence:" <<<"$report" | awk '{ printf "%s\t%s", $19, $20 }' || true)
    [ -n "$opus" ] || opus=$'\t'
    # "128" or "224-256"; an MP2's least bitrate "320-384" (as far as the
    # top bitrate) and a variable one the sizes its frames took, "192-320".
    bitrate=$(grep -m1 "^Bitrate estimate: " <<<"$report" |
        sed -nE -e 's/^Bitrate estimate: at least ([0-9]+) kbps.*/\1-384/p' \
                -e 's/^Bitrate estimate: [0-9]+ kbps on average, variable: frames of ([0-9]+) to ([0-9]+) kbps.*/\1-\2/p' \
                -e 's/^Bitrate estimate: ([0-9]+(-[0-9]+)?) kbps.*/\1/p' | head -1 || true)
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$class" "$name" "$verdict" "${probability:-}" "${family:-}" \
        "${limited:-}" "${seconds:-0}" "$cpu" "$evidence" "${bitrate:-}" "$mp2" "$opus" >"$line.part"
    mv "$line.part" "$line"
    rm -f "$line.time"
}
export analyser measured
export -f measure_one

find -H "$corpus" -mindepth 2 -maxdepth 2 -name '*.wav' -not -path "$corpus/work/*" | sort |
    nice -n 19 xargs -P "${ACCURACY_JOBS:-2}" -I{} bash -c 'measure_one "$0"' {}
results=$out/results.tsv
printf 'class\titem\tverdict\tprobability\tfamily\tlimited\tseconds\tcpu\tmp3_tested\tmp3_passed\taac_tested\taac_passed\tvorbis_tested\tvorbis_passed\twall\tbitrate\tmp2_tested\tmp2_passed\treadings\topus_tested\topus_passed\n' >"$results"
find "$measured" -name '*.tsv' | sort | xargs cat >>"$results"
# Speed on four-minute tracks: genuine items end to end, at 44.1 kHz and made
# 48 kHz (where the track is also read back at 44.1 kHz and Opus's test
# runs), each analysed three times.
for rate in 44100 48000; do
    long=$corpus/long-track.wav
    [ "$rate" = 44100 ] || long=$corpus/long-track-$rate.wav
    if [ ! -s "$long" ]; then
        mapfile -t parts < <(find -H "$corpus/genuine" -name '*.wav' -not -name '*-sr48-*' -not -name '*-up96-*' | sort | head -40)
        nice -n 19 sox "${parts[@]}" -r "$rate" -b 16 -c 2 "$long" trim 0 240 2>/dev/null || rm -f "$long"
    fi
    [ -s "$long" ] || continue
    for run in 1 2 3; do
        /usr/bin/time -f '%U %S %M' -o "$out/long-track.time" "$analyser" "$long" >/dev/null 2>&1 || true
        awk -v run="$run" -v rate="$rate" '{ printf "4-minute track at %d Hz, run %d: %.2f s CPU, %.0fx real time, %.0f MB peak memory\n", rate, run, $1 + $2, 240 / ($1 + $2), $3 / 1024 }' "$out/long-track.time"
    done
    rm -f "$out/long-track.time"
done
echo "load average while measured: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# The verdicts shown are the held-out ones: each source judged with the
# threshold and map fitted on the other seven (tools/fit_verdict.py).
python3 "$root/tools/fit_verdict.py" "$results" "$out/held-out.tsv"
echo
python3 "$root/tools/accuracy_table.py" "$out/held-out.tsv"
