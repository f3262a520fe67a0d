#!/usr/bin/env bash
# TrellvaneA's accuracy and speed on the corpus of tools/corpus.sh (run that
# first). Builds the native preset, analyses every item once, and prints per
# class (genuine, then each lossy setting) how many items there are and the
# shares called CDDA, MPEG (any lossy history) and unqualified; then the
# false-positive rate on genuine items and the speed in multiples of real time
# on one core (the analyser's CPU time against the audio's duration).
# Items whose name hashes to 0 mod 4 form the held-out part, kept out of all
# tuning; the two parts are printed apart. Every item's measures are kept in
# build/corpus/results.tsv. ACCURACY_CORPUS=DIR measures another corpus folder
# of the same layout instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
corpus=${ACCURACY_CORPUS:-$root/build/corpus}
[ -d "$corpus/genuine" ] || { echo "accuracy: no corpus; run tools/corpus.sh first" >&2; exit 1; }
cmake --preset native >/dev/null
cmake --build --preset native -j"$(nproc)" >/dev/null
analyser=$root/build/native/bin/TrellvaneA
results=$corpus/results.tsv
scratch=$(mktemp)
trap 'rm -f "$scratch" "$scratch.time"' EXIT
TIMEFORMAT='%3U %3S'

number_after() { # line-prefix report
    grep -m1 "^$1" <<<"$2" | sed -E "s/^$1[^:]*: *//; s/^([-0-9.]+).*/\1/; s/^[^-0-9].*/nan/"
}

printf 'part\tclass\titem\tverdict\tprobability\tseconds\tcpu\tedge\tdrop\tsteady\tswitching\tmp3\taac\tvorbis\n' >"$results"
for dir in "$corpus"/genuine "$corpus"/*/; do
    class=$(basename "$dir")
    [ "$class" = genuine ] && [ "$dir" != "$corpus/genuine" ] && continue
    [ "$class" = work ] && continue
    for item in "$dir"/*.wav; do
        [ -e "$item" ] || continue
        name=$(basename "$item" .wav)
        part=tuning
        [ $(( $(printf '%s' "$name" | cksum | cut -d' ' -f1) % 4 )) -eq 0 ] && part=heldout
        # The analyser's own CPU time, user and system.
        { time "$analyser" -v "$item" >"$scratch" 2>/dev/null; } 2>"$scratch.time"
        report=$(cat "$scratch")
        cpu=$(awk '{ print $1 + $2 }' "$scratch.time")
        verdict=unqualified
        grep -q "looks like CDDA" <<<"$report" && verdict=CDDA
        grep -q "looks like MPEG" <<<"$report" && verdict=MPEG
        probability=$(grep -m1 "looks like" <<<"$report" | tr -cd '0-9' || true)
        seconds=$(grep -m1 "^Format:" <<<"$report" | sed -E 's/.*, ([0-9.]+) s$/\1/')
        edge=$(grep -m1 "^Band edge:" <<<"$report" | sed -E 's/^Band edge: ([0-9]+) Hz.*/\1/; s/^Band edge: none.*/top/')
        drop=$(grep -m1 "^Band edge:" <<<"$report" | sed -E 's/.*falls ([-0-9.]+) dB.*/\1/; s/^Band edge:.*/0/')
        steady=$(grep -m1 "^Band edge:" <<<"$report" | sed -E 's/.*steady in ([0-9]+)%.*/\1/; s/^Band edge:.*/0/')
        switching=$(number_after "Top band switching" "$report")
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$part" "$class" "$name" "$verdict" \
            "${probability:-}" "${seconds:-0}" "$cpu" "${edge:-}" "${drop:-}" "${steady:-}" "${switching:-}" \
            "$(number_after "Grid score MP3" "$report")" "$(number_after "Grid score AAC" "$report")" \
            "$(number_after "Grid score Vorbis" "$report")" >>"$results"
    done
done

awk -F'\t' 'NR > 1 {
        key = $1 SUBSEP $2
        if (!(key in count)) { order[++classes[$1]] = $2 }
        count[key]++
        called[key, $4]++
        seconds += $6; cpu += $7
    }
    END {
        split("tuning heldout", parts, " ")
        for (p = 1; p <= 2; ++p) {
            part = parts[p]
            printf "\n%s part\n%-14s %6s %8s %8s %12s\n", part, "class", "items", "CDDA", "MPEG", "unqualified"
            for (i = 1; i <= classes[part]; ++i) {
                class = order[i]; key = part SUBSEP class; n = count[key]
                printf "%-14s %6d %7.1f%% %7.1f%% %11.1f%%\n", class, n, 100 * called[key, "CDDA"] / n,
                       100 * called[key, "MPEG"] / n, 100 * called[key, "unqualified"] / n
            }
            key = part SUBSEP "genuine"
            if (count[key] > 0)
                printf "false positives on genuine items: %d of %d (%.1f%%)\n", called[key, "MPEG"], count[key],
                       100 * called[key, "MPEG"] / count[key]
        }
        if (cpu > 0)
            printf "\nspeed: %.0f s of audio in %.1f s of CPU time: %.0fx real time on one core\n", seconds, cpu, seconds / cpu
    }' "$results"
