#!/usr/bin/env bash
# Builds the analyser's accuracy corpus under build/corpus from Debian packages
# only (nothing of it is checked in):
#   genuine/   lossless recordings: 15 s collages of the sonic-pi-samples FLACs
#              (those of 1.5 s or more, less tools/corpus_screened.txt),
#              and music rendered by fluidsynth from the FluidR3 GM SoundFont
#              (an SF2: its samples are stored as plain PCM) out of MIDI files
#              this script writes itself;
#   <setting>/ each genuine item through one lossy encoder and decoded back to
#              16-bit WAV (lame CBR and VBR, ffmpeg's libmp3lame, libshine, mp2,
#              aac, libvorbis, libopus).
# Every item carries its split in its name's hash: a quarter is held out of any
# tuning (tools/bench.sh accuracy reports it apart). Items already made are kept,
# so a second run only fills gaps. Runs at low priority on two jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
corpus=$root/build/corpus
samples=/usr/share/sonic-pi/samples
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
jobs=${CORPUS_JOBS:-2}
for tool in sox lame ffmpeg fluidsynth python3; do
    command -v "$tool" >/dev/null || { echo "corpus: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
[ -d "$samples" ] && [ -f "$soundfont" ] || { echo "corpus: sonic-pi-samples or fluid-soundfont-gm missing" >&2; exit 1; }
mkdir -p "$corpus/genuine" "$corpus/work"

# Sonic Pi samples that carry a lossy history of their own (see the list's
# comments); they are left out of the collages.
screened_out=$(cat "$root/tools/corpus_screened.txt" 2>/dev/null | sed 's/[[:space:]]*#.*//' | grep -v '^$' || true)

# --- genuine: sonic-pi collages -------------------------------------------
make_collage() { # index
    local index=$1 name out list
    name=$(printf 'spi%02d' "$index")
    out=$corpus/genuine/$name.wav
    [ -s "$out" ] && return 0
    # A fixed pseudo-random choice of samples per item.
    list=$(grep -v -F -f <(printf '/%s.flac\n' $screened_out _none_) "$corpus/work/material.txt" |
           awk -v seed="$index" 'BEGIN { srand(seed * 7919) } { print rand() "\t" $0 }' | sort | head -6 | cut -f2)
    local parts=()
    local i=0
    for f in $list; do
        sox "$f" -r 44100 -c 2 -b 16 "$corpus/work/$name-$i.wav" 2>/dev/null
        parts+=("$corpus/work/$name-$i.wav")
        i=$((i + 1))
    done
    sox "${parts[@]}" "$corpus/work/$name-all.wav"
    sox "$corpus/work/$name-all.wav" -b 16 "$out" repeat 4 trim 0 15 2>/dev/null
    rm -f "${parts[@]}" "$corpus/work/$name-all.wav"
}

# --- genuine: fluidsynth renderings of generated MIDI ------------------------
make_midi() { # index path
    python3 - "$1" "$2" <<'PY'
import random, struct, sys
index, path = int(sys.argv[1]), sys.argv[2]
rnd = random.Random(index * 104729)
ticks = 480
def var(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)
events = []  # (tick, bytes)
tempo = rnd.choice([80, 96, 110, 120, 132, 150])
programs = rnd.sample(range(0, 112), 3)
for channel, program in enumerate(programs):
    events.append((0, bytes([0xC0 | channel, program])))
    events.append((0, bytes([0xB0 | channel, 7, rnd.randint(70, 110)])))
    events.append((0, bytes([0xB0 | channel, 10, rnd.choice([20, 64, 100])])))
root = rnd.randint(48, 60)
scale = rnd.choice([[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 3, 5, 7, 10]])
beats = int(16 * tempo / 60) + 4
def note(tick, length, channel, pitch, velocity):
    events.append((tick, bytes([0x90 | channel, pitch, velocity])))
    events.append((tick + length, bytes([0x80 | channel, pitch, 0])))
for beat in range(beats):
    t = beat * ticks
    if beat % 4 == 0:  # chords
        degree = rnd.randrange(len(scale))
        for step in (0, 2, 4):
            d = degree + step
            pitch = root + scale[d % len(scale)] + 12 * (d // len(scale))
            note(t, 4 * ticks - 20, 1, pitch, rnd.randint(50, 90))
        note(t, 2 * ticks, 2, root - 12 + scale[degree], 90)
    for half in range(rnd.choice([1, 2, 2, 4])):  # melody
        d = rnd.randrange(len(scale) * 2)
        pitch = root + 12 + scale[d % len(scale)] + 12 * (d // len(scale))
        note(t + half * ticks // 2, ticks // 2 - 10, 0, pitch, rnd.randint(60, 120))
    if index % 3 != 0:  # drums on most pieces
        note(t, 60, 9, 36 if beat % 2 == 0 else 38, 100)
        note(t + ticks // 2, 30, 9, rnd.choice([42, 44, 46]), 70)
events.sort(key=lambda e: e[0])
track = bytearray(b'\x00\xFF\x51\x03' + struct.pack('>I', 60000000 // tempo)[1:])
last = 0
for tick, data in events:
    track += var(tick - last) + data
    last = tick
track += b'\x00\xFF\x2F\x00'
with open(path, 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, ticks))
    f.write(b'MTrk' + struct.pack('>I', len(track)) + track)
PY
}

make_rendering() { # index
    local index=$1 name out
    name=$(printf 'fs%02d' "$index")
    out=$corpus/genuine/$name.wav
    [ -s "$out" ] && return 0
    make_midi "$index" "$corpus/work/$name.mid"
    fluidsynth -ni -q -g 0.5 -r 44100 -O s16 -T wav -F "$corpus/work/$name-raw.wav" "$soundfont" "$corpus/work/$name.mid" >/dev/null 2>&1
    sox "$corpus/work/$name-raw.wav" -b 16 "$out" trim 0 15 2>/dev/null
    rm -f "$corpus/work/$name-raw.wav" "$corpus/work/$name.mid"
}

# --- lossy versions ------------------------------------------------------------
settings=(lame-cbr128 lame-cbr192 lame-cbr256 lame-cbr320 lame-v0 lame-v2 lame-v5
          ff-mp3lame ff-shine ff-mp2 ff-aac128 ff-aac256 ff-vorbis-q4 ff-vorbis-q8 ff-opus96 ff-opus160)
encode_one() { # setting name
    local setting=$1 name=$2 in out tmp
    in=$corpus/genuine/$name.wav
    out=$corpus/$setting/$name.wav
    [ -s "$out" ] && return 0
    mkdir -p "$corpus/$setting"
    tmp=$corpus/work/$setting-$name
    local ff=(ffmpeg -nostdin -loglevel error -y)
    local back=(-ar 44100 -ac 2 -c:a pcm_s16le)
    case $setting in
        lame-cbr*) lame --quiet -b "${setting#lame-cbr}" "$in" "$tmp.mp3" && lame --quiet --decode "$tmp.mp3" "$out" ;;
        lame-v*)   lame --quiet -V "${setting#lame-v}" "$in" "$tmp.mp3" && lame --quiet --decode "$tmp.mp3" "$out" ;;
        ff-mp3lame) "${ff[@]}" -i "$in" -c:a libmp3lame -b:a 192k "$tmp.mp3" && "${ff[@]}" -i "$tmp.mp3" "${back[@]}" "$out" ;;
        ff-shine)  "${ff[@]}" -i "$in" -c:a libshine -b:a 192k "$tmp.mp3" && "${ff[@]}" -i "$tmp.mp3" "${back[@]}" "$out" ;;
        ff-mp2)    "${ff[@]}" -i "$in" -c:a mp2 -b:a 256k "$tmp.mp2" && "${ff[@]}" -i "$tmp.mp2" "${back[@]}" "$out" ;;
        ff-aac*)   "${ff[@]}" -i "$in" -c:a aac -b:a "${setting#ff-aac}k" "$tmp.m4a" && "${ff[@]}" -i "$tmp.m4a" "${back[@]}" "$out" ;;
        ff-vorbis-q*) "${ff[@]}" -i "$in" -c:a libvorbis -q:a "${setting#ff-vorbis-q}" "$tmp.ogg" && "${ff[@]}" -i "$tmp.ogg" "${back[@]}" "$out" ;;
        ff-opus*)  "${ff[@]}" -i "$in" -c:a libopus -b:a "${setting#ff-opus}k" "$tmp.opus" && "${ff[@]}" -i "$tmp.opus" "${back[@]}" "$out" ;;
    esac
    rm -f "$tmp".*
}
export corpus samples soundfont screened_out
export -f make_collage make_midi make_rendering encode_one

# Collage material: samples of 1.5 s and more, long enough to be screened.
for f in "$samples"/*.flac; do
    awk -v d="$(soxi -D "$f")" 'BEGIN { exit !(d >= 1.5) }' && echo "$f"
done > "$corpus/work/material.txt"
genuine_sonic=${CORPUS_SONIC:-36}
genuine_fluid=${CORPUS_FLUID:-28}
seq 1 "$genuine_sonic" | nice -n 10 xargs -P "$jobs" -I{} bash -c 'make_collage {}'
seq 1 "$genuine_fluid" | nice -n 10 xargs -P "$jobs" -I{} bash -c 'make_rendering {}'
for setting in "${settings[@]}"; do
    for item in "$corpus"/genuine/*.wav; do
        echo "$setting $(basename "$item" .wav)"
    done
done | nice -n 10 xargs -P "$jobs" -L1 bash -c 'encode_one "$0" "$1"'
rm -f "$corpus/work/material.txt"; rmdir "$corpus/work" 2>/dev/null || true
echo "corpus: $(ls "$corpus"/genuine | wc -l) genuine items, ${#settings[@]} lossy settings in $corpus"
