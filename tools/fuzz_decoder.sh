#!/usr/bin/env bash
# Fuzzes the library checker's decoding entry (tests/fuzz/decoder_fuzzer.cpp)
# with a corpus of short files of every container it reads, whole, cut short
# and with bits flipped (tests/fuzz/make_decoder_corpus.py), on one core.
#   tools/fuzz_decoder.sh [SECONDS]     (default 600)
# Findings land in build/fuzz/decoder-findings; the grown corpus stays in
# build/fuzz/decoder-corpus for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
cmake --preset native >/dev/null
cmake --build --preset native --target decoder_fuzzer >/dev/null
corpus=build/fuzz/decoder-corpus
findings=build/fuzz/decoder-findings
[ -d "$corpus" ] || python3 tests/fuzz/make_decoder_corpus.py "$corpus"
mkdir -p "$findings"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; $(ls "$corpus" | wc -l) seeds; $seconds s"
build/native/bin/decoder_fuzzer -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus"
