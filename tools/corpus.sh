#!/usr/bin/env bash
# Builds the analyser's accuracy corpus under build/corpus from Debian packages
# only (nothing of it is checked in). Every genuine item is named
# SOURCE-CLASS-NNN, so results can be printed per source and per class:
#   sources  spi  sonic-pi-samples (collages of its FLACs, its drum hits)
#            fgm  fluid-soundfont-gm        msg  musescore-general-soundfont-lossless
#            avl  avldrums.lv2-soundfont    csd  csound-soundfont
#            opl  opl3-soundfont            (SF2s rendered by fluidsynth)
#            fp   freepats                  (GUS patches rendered by timidity)
#            sox  sox's own synthesis
#   classes  collage, synth, sparse, dense, perc, sustained (MIDI files this
#            script writes), and the risk cases: lowpass (15-19 kHz), silence
#            (8-20 s of digital silence closing the track), dithersil (the
#            same silence dithered),
#            bit24, sr48, up96 (44.1 kHz made 96 kHz), hits (isolated drum hits
#            between digital silence).
#   genuine-48k/ every genuine 44.1 kHz item resampled to 48 kHz by sox (still
#            genuine: the null of the tests made at 48 kHz, Opus's above all,
#            on more than the sr48 class); CORPUS_GENUINE_48K=0 leaves it out.
#   genuine-blocks/ every genuine 16-bit item with its level stepped once per
#            block, as audio processed in blocks without smoothing is (a gain,
#            an envelope or automation changed per block of 64, 128, 256, 512,
#            960 or 1024 samples, +-0.05 to +-0.5 dB, drawn by lot per item):
#            still genuine, and a known risk for the grid tests;
#            CORPUS_GENUINE_BLOCKS=0 leaves it out.
#   <setting>/ genuine items through one lossy setting and decoded back; each
#            item goes through CORPUS_SETTINGS_PER_ITEM settings (default 2),
#            chosen in turn from the list below so every setting sees every
#            source and class.
# Sizes: CORPUS_ITEMS items per source (default 52). Items already made are
# kept, so a second run only fills gaps. Runs at nice 19 on CORPUS_JOBS jobs.
# CORPUS_SETTINGS="lame-cbr128 lame-cbr320 ..." takes only those settings
# (with CORPUS_SETTINGS_PER_ITEM as many as listed: every item through each).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
corpus=${CORPUS_DIR:-$root/build/corpus}
samples=/usr/share/sonic-pi/samples
sf2=/usr/share/sounds/sf2
jobs=${CORPUS_JOBS:-2}
items=${CORPUS_ITEMS:-52}
per_item=${CORPUS_SETTINGS_PER_ITEM:-2}
for tool in sox lame ffmpeg fluidsynth timidity twolame oggenc opusenc opusdec python3; do
    command -v "$tool" >/dev/null || { echo "corpus: $tool is missing (tools/setup.sh --corpus installs it)" >&2; exit 1; }
done
declare -A soundfont=([fgm]=$sf2/FluidR3_GM.sf2 [msg]=$sf2/MuseScore_General_Full.sf2
                      [avl]=$sf2/Red_Zeppelin_4_LV2.sf2 [csd]=$sf2/sf_GMbank.sf2 [opl]=$sf2/OPL-3_FM_128M.sf2)
for f in "${soundfont[@]}" /etc/timidity/freepats.cfg "$samples/drum_snare_hard.flac"; do
    [ -e "$f" ] || { echo "corpus: $f missing (tools/setup.sh --corpus installs its package)" >&2; exit 1; }
done
mkdir -p "$corpus/genuine" "$corpus/work"

# --- MIDI files in four styles ------------------------------------------------
make_midi() { # seed style seconds path [drum channel, 0-based; 9 by default]
    python3 - "$@" <<'PY'
import random, struct, sys
seed, style, seconds, path = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), sys.argv[4]
drums = int(sys.argv[5]) if len(sys.argv) > 5 else 9
rnd = random.Random(seed * 104729)
ticks = 480
def var(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)
events = []
tempo = rnd.choice([72, 90, 110, 120, 140])
beats = int(seconds * tempo / 60)
pools = {'sparse': range(0, 24), 'dense': range(0, 104), 'perc': list(range(8, 16)) + list(range(24, 40)) + [45, 46, 105, 106, 107, 108],
         'sustained': list(range(16, 24)) + list(range(40, 56)) + list(range(88, 96)), 'drums': [0]}
programs = rnd.sample(list(pools[style]), min(3, len(pools[style])))
for channel, program in enumerate(programs):
    events.append((0, bytes([0xC0 | channel, program])))
    events.append((0, bytes([0xB0 | channel, 10, rnd.choice([20, 64, 100])])))
root = rnd.randint(45, 60)
scale = rnd.choice([[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 3, 5, 7, 10]])
def note(tick, length, channel, pitch, velocity):
    events.append((tick, bytes([0x90 | channel, pitch, velocity])))
    events.append((tick + max(length, 10), bytes([0x80 | channel, pitch, 0])))
def pitch_of(d, octave=0):
    return root + 12 * octave + scale[d % len(scale)] + 12 * (d // len(scale))
for beat in range(beats):
    t = beat * ticks
    if style == 'drums':   # isolated hits of one kit piece after another
        if rnd.random() < 0.35:
            note(t, 100, drums, rnd.choice([35, 36, 38, 40, 42, 46, 49, 51, 41, 45, 48]), rnd.randint(40, 127))
        continue
    if style == 'sparse':
        if rnd.random() < 0.3:
            note(t, rnd.choice([1, 2]) * ticks, 0, pitch_of(rnd.randrange(10), 1), rnd.randint(40, 110))
        continue
    if style == 'sustained':
        if beat % 8 == 0:
            degree = rnd.randrange(len(scale))
            for step in (0, 2, 4, 7):
                note(t, 8 * ticks - 10, step % 3, pitch_of(degree + step), rnd.randint(50, 90))
        continue
    if beat % 4 == 0:
        degree = rnd.randrange(len(scale))
        for step in (0, 2, 4):
            note(t, 4 * ticks - 20, 1, pitch_of(degree + step), rnd.randint(50, 90))
        note(t, 2 * ticks, 2, pitch_of(degree, -1), 90)
    for part in range(rnd.choice([2, 4]) if style == 'dense' else 1):
        note(t + part * ticks // 4, ticks // 4, 0, pitch_of(rnd.randrange(12), 1), rnd.randint(60, 120))
    if style in ('dense', 'perc'):
        note(t, 60, drums, 36 if beat % 2 == 0 else 38, 110)
        note(t + ticks // 2, 30, drums, rnd.choice([42, 44, 46]), 80)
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

# --- base material: float WAV of SECONDS at RATE from a source ------------------
collage() { # seed seconds out rate pattern
    local seed=$1 seconds=$2 out=$3 rate=$4 pattern=$5 list parts=() i=0
    # mawk's srand takes any seed past 2^31 as the same one: every collage
    # would draw the same eight samples.
    list=$(ls "$samples"/$pattern.flac | awk -v seed="$seed" 'BEGIN { srand((seed * 7919) % 2147483647) } { print rand() "\t" $0 }' | sort | head -8 | cut -f2)
    for f in $list; do
        sox "$f" -r "$rate" -c 2 -e float -b 32 "$out-$i.wav"
        parts+=("$out-$i.wav")
        i=$((i + 1))
    done
    sox "${parts[@]}" "$out-all.wav"
    sox "$out-all.wav" "$out" repeat 30 trim 0 "$seconds"
    rm -f "${parts[@]}" "$out-all.wav"
}

synthesis() { # seed seconds out rate
    local seed=$1 seconds=$2 out=$3 rate=$4 args
    args=$(python3 -c "
import random
r = random.Random($seed * 31337)
kinds = ['sine', 'triangle', 'square', 'sawtooth', 'pluck']
notes = [110 * 2 ** (r.randrange(36) / 12) for _ in range(3)]
print(' '.join(f'{r.choice(kinds)} {n:.2f}' for n in notes))")
    # A chord of three voices, tremolo and a phaser, with pink noise under it.
    sox -n -r "$rate" -c 2 -e float -b 32 "$out-tone.wav" synth "$seconds" $args tremolo 3 40 phaser 0.8 0.74 3 0.4 0.5 -t gain -n -8
    sox -n -r "$rate" -c 2 -e float -b 32 "$out-noise.wav" synth "$seconds" pinknoise gain -30
    sox -m "$out-tone.wav" "$out-noise.wav" "$out"
    rm -f "$out-tone.wav" "$out-noise.wav"
}

render() { # source seed style seconds out rate
    local source=$1 seed=$2 style=$3 seconds=$4 out=$5 rate=$6
    case $source in
        spi) if [ "$style" = drums ]; then collage "$seed" "$seconds" "$out" "$rate" 'drum_*'; else collage "$seed" "$seconds" "$out" "$rate" '*'; fi; return ;;
        sox) synthesis "$seed" "$seconds" "$out" "$rate"; return ;;
    esac
    # The drum kits' SF2 holds one kit as bank 0, program 0, where a GM drum
    # channel (channel 10, 0-based 9) looks for bank 128 and would stay silent:
    # their drums go on a melodic channel, whose program 0 is the kit.
    if [ "$source" = avl ]; then make_midi "$seed" "$style" "$seconds" "$out.mid" 10
    else make_midi "$seed" "$style" "$seconds" "$out.mid"; fi
    if [ "$source" = fp ]; then
        timidity -c /etc/timidity/freepats.cfg -s "$rate" -Ow -o "$out-raw.wav" "$out.mid" >/dev/null 2>&1
    else
        fluidsynth -ni -q -g 0.6 -r "$rate" -O float -T wav -F "$out-raw.wav" "${soundfont[$source]}" "$out.mid" >/dev/null 2>&1
    fi
    # A render that stayed silent (a preset the font lacks) would leave only
    # rounding noise, which the normalising below would raise to full scale.
    local peak
    peak=$(sox "$out-raw.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
    awk -v p="${peak:-0}" 'BEGIN { exit !(p >= 0.001) }' ||
        { echo "corpus: $source rendered nothing audible for $out (peak ${peak:-none}): not made" >&2
          rm -f "$out.mid" "$out-raw.wav"; return 1; }
    sox "$out-raw.wav" -c 2 -e float -b 32 "$out" pad 0 "$seconds" trim 0 "$seconds" norm -3
    rm -f "$out.mid" "$out-raw.wav"
}

# --- genuine items -------------------------------------------------------------
classes_of() { # source
    case $1 in
        spi) echo "collage lowpass silence dithersil bit24 sr48 up96 hits" ;;
        sox) echo "synth lowpass silence dithersil bit24 sr48 up96" ;;
        avl) echo "perc lowpass silence dithersil bit24 sr48 up96 hits" ;;
        *)   echo "sparse dense perc sustained lowpass silence dithersil bit24 sr48 up96 hits" ;;
    esac
}

make_genuine() { # source index
    local source=$1 index=$2 classes class name out work seed seconds style rate=44100
    read -r -a classes <<<"$(classes_of "$source")"
    class=${classes[$(( (index - 1) % ${#classes[@]} ))]}
    name=$(printf '%s-%s-%03d' "$source" "$class" "$index")
    out=$corpus/genuine/$name.wav
    [ -s "$out" ] && return 0
    work=$corpus/work/$name
    seed=$(printf '%s' "$name" | cksum | cut -d' ' -f1)
    seconds=$(( 20 + seed % 11 ))
    case $class in
        sparse|dense|perc|sustained) style=$class ;;
        hits) style=drums ;;
        *) case $source in avl) style=drums ;; spi|sox) style=any ;; *) style=$(echo "sparse dense perc sustained" | cut -d' ' -f$(( seed % 4 + 1 ))) ;; esac ;;
    esac
    [ "$class" = sr48 ] && rate=48000
    render "$source" "$seed" "$style" "$seconds" "$work.wav" "$rate" || return 1
    case $class in
        lowpass) sox "$work.wav" -b 16 "$out" sinc -$(( 15000 + seed % 4001 )) ;;
        silence|dithersil)
            # Music, then 8-20 s of silence to the end: digital zeros, or a
            # quiet dither of about one LSB.
            local gap=$(( 8 + seed % 13 ))
            if [ "$class" = silence ]; then
                sox -n -r 44100 -c 2 -e float -b 32 "$work-gap.wav" trim 0 "$gap"
            else
                sox -n -r 44100 -c 2 -e float -b 32 "$work-gap.wav" synth "$gap" whitenoise vol 0.00004
            fi
            sox "$work.wav" "$work-gap.wav" "$work.wav" -b 16 -D "$out" trim 0 "$(( seconds + gap ))"
            rm -f "$work-gap.wav" ;;
        bit24) sox "$work.wav" -b 24 "$out" ;;
        up96) sox "$work.wav" -b 16 "$work-44.wav" && sox "$work-44.wav" -b 16 "$out" rate -v 96000 && rm -f "$work-44.wav" ;;
        hits)
            if [ "$source" = spi ]; then
                # Single drum samples, each followed by 1-3 s of digital silence.
                python3 -c "
import random
r = random.Random($seed)
print('\n'.join(f'{r.choice([1, 1.5, 2, 3])}' for _ in range(30)))" >"$work-gaps.txt"
                local parts=() i=0 f
                for f in $(ls "$samples"/drum_*.flac | awk -v seed="$seed" 'BEGIN { srand(seed % 100000) } { print rand() "\t" $0 }' | sort | head -30 | cut -f2); do
                    sox "$f" -r 44100 -c 2 -e float -b 32 "$work-$i.wav" pad 0 "$(sed -n "$((i + 1))p" "$work-gaps.txt")"
                    parts+=("$work-$i.wav"); i=$((i + 1))
                done
                sox "${parts[@]}" -b 16 -D "$out" trim 0 "$seconds"
                rm -f "${parts[@]}" "$work-gaps.txt"
            else
                sox "$work.wav" -b 16 "$out"
            fi ;;
        *) sox "$work.wav" -b 16 "$out" ;;
    esac
    rm -f "$work.wav"
}

# --- lossy versions ------------------------------------------------------------
settings=(lame-cbr128 lame-cbr192 lame-cbr256 lame-cbr320 lame-v0 lame-v2 lame-v5 shine-192
          ff-mp2-256 twolame-192 twolame-384 ff-aac128 ff-aac256 vorbis-q2 vorbis-q6 vorbis-q9 oggenc-q4
          opus64 opus128 opus192 opus128+48k opusenc128-48k
          lame-cbr192+gain3 lame-cbr192+s24 lame-cbr192+float lame-cbr192+48k ff-aac128+gain3)
[ -n "${CORPUS_SETTINGS:-}" ] && read -r -a settings <<<"$CORPUS_SETTINGS"
encode_one() { # setting name
    local setting=$1 name=$2 in out tmp plain post=
    in=$corpus/genuine/$name.wav
    out=$corpus/$setting/$name.wav
    [ -s "$out" ] && return 0
    mkdir -p "$corpus/$setting"
    tmp=$corpus/work/$setting-$name
    plain=${setting%%+*}
    [ "$plain" != "$setting" ] && post=${setting#*+}
    local ff=(ffmpeg -nostdin -loglevel error -y)
    local back=(-c:a pcm_s16le)
    case $post in
        s24) back=(-c:a pcm_s24le) ;;
        float) back=(-c:a pcm_f32le) ;;
        48k) back=(-ar 48000 -c:a pcm_s16le) ;;
    esac
    # Encoders that take 16-bit 44.1/48 kHz only get a 16-bit copy first.
    "${ff[@]}" -i "$in" -c:a pcm_s16le "$tmp-in.wav"
    case $plain in
        lame-cbr*) lame --quiet -b "${plain#lame-cbr}" "$tmp-in.wav" "$tmp.mp3" && "${ff[@]}" -i "$tmp.mp3" "${back[@]}" "$tmp.wav" ;;
        lame-v*)   lame --quiet -V "${plain#lame-v}" "$tmp-in.wav" "$tmp.mp3" && "${ff[@]}" -i "$tmp.mp3" "${back[@]}" "$tmp.wav" ;;
        shine-*)   "${ff[@]}" -i "$tmp-in.wav" -c:a libshine -b:a "${plain#shine-}k" "$tmp.mp3" && "${ff[@]}" -i "$tmp.mp3" "${back[@]}" "$tmp.wav" ;;
        ff-mp2-*)  "${ff[@]}" -i "$tmp-in.wav" -c:a mp2 -b:a "${plain#ff-mp2-}k" "$tmp.mp2" && "${ff[@]}" -i "$tmp.mp2" "${back[@]}" "$tmp.wav" ;;
        twolame-*) # twolame takes 48 kHz at most: a 96 kHz item is not made.
                   twolame --quiet -b "${plain#twolame-}" "$tmp-in.wav" "$tmp.mp2" && "${ff[@]}" -i "$tmp.mp2" "${back[@]}" "$tmp.wav" ;;
        ff-aac*)   "${ff[@]}" -i "$tmp-in.wav" -c:a aac -b:a "${plain#ff-aac}k" "$tmp.m4a" && "${ff[@]}" -i "$tmp.m4a" "${back[@]}" "$tmp.wav" ;;
        vorbis-q*) "${ff[@]}" -i "$tmp-in.wav" -c:a libvorbis -q:a "${plain#vorbis-q}" "$tmp.ogg" && "${ff[@]}" -i "$tmp.ogg" "${back[@]}" "$tmp.wav" ;;
        oggenc-q*) oggenc --quiet -q "${plain#oggenc-q}" -o "$tmp.ogg" "$tmp-in.wav" && "${ff[@]}" -i "$tmp.ogg" "${back[@]}" "$tmp.wav" ;;
        opus*-48k) local rate=${plain#opusenc}; opusenc --quiet --bitrate "${rate%-48k}" "$tmp-in.wav" "$tmp.opus" && opusdec --quiet --rate 48000 "$tmp.opus" "$tmp.wav" ;;
        opus*)     "${ff[@]}" -i "$tmp-in.wav" -c:a libopus -b:a "${plain#opus}k" "$tmp.opus" && "${ff[@]}" -i "$tmp.opus" -ar "$(soxi -r "$in")" "${back[@]}" "$tmp.wav" ;;
    esac
    if [ "$post" = gain3 ]; then
        sox "$tmp.wav" -b 16 "$out" gain -3 dither
    else
        mv "$tmp.wav" "$out"
    fi
    rm -f "$tmp".* "$tmp-in.wav"
}
export corpus samples items per_item
export -f make_midi collage synthesis render classes_of make_genuine encode_one
export settings_list="${settings[*]}"
# Associative arrays do not cross into the workers: pass the SoundFonts as text.
soundfont_args=$(for s in "${!soundfont[@]}"; do printf '[%s]=%s ' "$s" "${soundfont[$s]}"; done)
export soundfont_args

# Each item goes through PER_ITEM settings right after it is made, taken in
# turn over the items, so a run cut short still covers sources, classes and
# settings evenly.
make_item() { # source index position
    local name setting j
    make_genuine "$1" "$2" || return 1
    read -r -a settings <<<"$settings_list"
    name=$(basename "$(ls "$corpus"/genuine/"$1"-*-"$(printf %03d "$2")".wav)" .wav)
    for j in $(seq 0 $((per_item - 1))); do
        setting=${settings[$(( ($3 * per_item + j + $2) % ${#settings[@]} ))]}
        encode_one "$setting" "$name"
    done
}
export -f make_item
sources=(spi fgm msg avl csd opl fp sox)
position=0
for index in $(seq 1 "$items"); do
    for source in "${sources[@]}"; do
        echo "$source $index $position"
        position=$((position + 1))
    done
done | nice -n 19 xargs -P "$jobs" -L1 bash -c 'eval "declare -A soundfont=($soundfont_args)"; make_item "$0" "$1" "$2"' 2>&1 |
    grep -v -e 'sox WARN' -e 'Skipping chunk' || true
if [ "${CORPUS_GENUINE_48K:-1}" != 0 ]; then
    mkdir -p "$corpus/genuine-48k"
    for item in "$corpus"/genuine/*.wav; do
        out=$corpus/genuine-48k/$(basename "$item")
        [ -s "$out" ] || [ "$(soxi -r "$item")" != 44100 ] && continue
        nice -n 19 sox "$item" "$out.part.wav" rate -v 48000 && mv "$out.part.wav" "$out"
    done
fi
# The level stepped per block, in plain Python on the 16-bit samples (sox
# converts to and from raw), seeded by the item's name.
step_script=$corpus/work/step_blocks.py
mkdir -p "$corpus/work"
cat >"$step_script" <<'PY'
import array, random, sys, zlib
source, target, name, channels = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
rnd = random.Random(zlib.crc32(name.encode()))
block = rnd.choice([64, 128, 256, 512, 960, 1024])
depth = rnd.choice([0.05, 0.1, 0.2, 0.5])
samples = array.array("h")
with open(source, "rb") as f:
    samples.frombytes(f.read())
frames = len(samples) // channels
phase = rnd.randrange(block)
gain = 1.0
for frame in range(frames):
    if (frame + phase) % block == 0:
        gain = 0.9 * 10 ** (rnd.uniform(-depth, depth) / 20)
    for c in range(channels):
        i = frame * channels + c
        samples[i] = max(-32768, min(32767, round(samples[i] * gain)))
with open(target, "wb") as f:
    f.write(samples.tobytes())
PY
step_blocks() { # in out
    local raw rate channels
    raw=$corpus/work/$(basename "$2" .wav)
    rate=$(soxi -r "$1")
    channels=$(soxi -c "$1")
    sox "$1" -t raw -e signed -b 16 "$raw.raw" &&
        python3 "$step_script" "$raw.raw" "$raw-stepped.raw" "$(basename "$1")" "$channels" &&
        sox -t raw -r "$rate" -e signed -b 16 -c "$channels" "$raw-stepped.raw" "$2.part.wav" &&
        mv "$2.part.wav" "$2"
    rm -f "$raw.raw" "$raw-stepped.raw"
}
export step_script
export -f step_blocks
if [ "${CORPUS_GENUINE_BLOCKS:-1}" != 0 ]; then
    mkdir -p "$corpus/genuine-blocks"
    for item in "$corpus"/genuine/*.wav; do
        out=$corpus/genuine-blocks/$(basename "$item")
        [ -s "$out" ] || [ "$(soxi -b "$item")" != 16 ] && continue
        echo "$item $out"
    done | nice -n 19 xargs -P "$jobs" -L1 bash -c 'step_blocks "$0" "$1"'
fi
rm -f "$step_script"
rmdir "$corpus/work" 2>/dev/null || true
echo "corpus: $(ls "$corpus"/genuine | wc -l) genuine items ($(ls "$corpus"/genuine-48k 2>/dev/null | wc -l) also at 48 kHz, $(ls "$corpus"/genuine-blocks 2>/dev/null | wc -l) stepped in blocks); $(ls -d "$corpus"/*/ | grep -v -e '/genuine[^/]*/$' -e '/measured/$' -c) lossy settings, $per_item per item, in $corpus"
