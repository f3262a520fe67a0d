"""Makes the test library for the checker's tests: a folder tree of real
audio files made with sox, lame and ffmpeg at test time.

In ROOT/library:
    good/genuine/   noise and chords as recorded, as FLAC, ALAC, WavPack, TTA, AIFF, WAV
    good/lossy/     the same through an MP3 encoder and decoded back, same formats
    good/coded/     an MP3 and an Opus file
    good/odd/       a FLAC with a name that is not valid UTF-8, a WAV cut short, a link loop
    bad/            an empty file, a truncated FLAC, and texts that point to other files
Returns, per file, the kind the checker must give it."""

import os
import subprocess

SECONDS = 8
GENUINE_SOURCES = {
    "noise": ["synth", str(SECONDS), "pinknoise", "vol", "0.5"],
    # Plucked strings over a noise floor: a bare synthetic pluck chord leaves
    # an MP3 encoder so little to quantise that the analyser cannot see its
    # grid, and these tests are about the checker, not the analyser's reach.
    "chord": ["synth", str(SECONDS), "pinknoise", "pluck", "mix", "C3", "pluck", "mix", "E4", "vol", "0.6"],
}
LOSSLESS_FORMATS = {  # extension -> ffmpeg output options
    "flac": ["-c:a", "flac"],
    "m4a": ["-c:a", "alac"],
    "wv": ["-c:a", "wavpack"],
    "tta": ["-c:a", "tta"],
    "aiff": ["-c:a", "pcm_s16be"],
    "wav": ["-c:a", "pcm_s16le"],
}
NON_UTF8_NAME = b"caf\xe9 au lait.flac"  # Latin-1, not UTF-8


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ffmpeg(source, target, options):
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source] + options + [target])


def make_library(root):
    """Makes ROOT/library (and the sources in ROOT/work); returns {path relative
    to ROOT/library (bytes): expected kind}."""
    kinds = {}
    work = os.path.join(root, "work")
    os.makedirs(work, exist_ok=True)
    root = os.path.join(root, "library")
    for folder in ["good/genuine", "good/lossy", "good/coded", "good/odd", "bad"]:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    for name, effect in GENUINE_SOURCES.items():
        wav = os.path.join(work, name + ".wav")
        run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wav] + effect)
        mp3 = os.path.join(work, name + ".mp3")
        run(["lame", "--silent", "-b", "128", wav, mp3])
        decoded = os.path.join(work, name + "-mp3.wav")
        ffmpeg(mp3, decoded, ["-c:a", "pcm_s16le"])
        for extension, options in LOSSLESS_FORMATS.items():
            for folder, source, kind in [("genuine", wav, "genuine"), ("lossy", decoded, "lossy")]:
                target = "good/%s/%s.%s" % (folder, name, extension)
                ffmpeg(source, os.path.join(root, target), options)
                kinds[target.encode()] = kind
    run(["lame", "--silent", "-b", "192", os.path.join(work, "chord.wav"), os.path.join(root, "good/coded/chord.mp3")])
    kinds[b"good/coded/chord.mp3"] = "lossy-codec"
    ffmpeg(os.path.join(work, "noise.wav"), os.path.join(root, "good/coded/noise.opus"), ["-c:a", "libopus"])
    kinds[b"good/coded/noise.opus"] = "lossy-codec"
    odd = os.path.join(root.encode(), b"good/odd/", NON_UTF8_NAME)
    with open(os.path.join(root, "good/genuine/noise.flac"), "rb") as source, open(odd, "wb") as target:
        target.write(source.read())
    kinds[b"good/odd/" + NON_UTF8_NAME] = "genuine"
    os.symlink("..", os.path.join(root, "good/odd/loop"))
    open(os.path.join(root, "bad/empty.flac"), "wb").close()
    with open(os.path.join(root, "good/genuine/chord.flac"), "rb") as source:
        whole = source.read()
    with open(os.path.join(root, "bad/truncated.flac"), "wb") as target:
        target.write(whole[: len(whole) // 2])
    # Text that FFmpeg's playlist and concatenation demuxers would follow to
    # another file: the checker reads only the file itself.
    genuine = os.path.abspath(os.path.join(root, "good/genuine/noise.flac"))
    with open(os.path.join(root, "bad/concat.flac"), "w") as script:
        script.write("ffconcat version 1.0\nfile '%s'\n" % genuine)
    with open(os.path.join(root, "bad/playlist.flac"), "w") as playlist:
        playlist.write("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://%s\n#EXT-X-ENDLIST\n" % genuine)
    kinds[b"bad/concat.flac"] = "unreadable"
    kinds[b"bad/playlist.flac"] = "unreadable"
    kinds[b"bad/empty.flac"] = "unreadable"
    kinds[b"bad/truncated.flac"] = "unreadable"
    # A WAV cut short goes through the engine's own reader, which keeps the
    # whole frames it has, as the single-track report does.
    with open(os.path.join(root, "good/genuine/noise.wav"), "rb") as source:
        whole = source.read()
    with open(os.path.join(root, "good/odd/noise cut.wav"), "wb") as target:
        target.write(whole[: len(whole) * 2 // 3 + 1])
    kinds[b"good/odd/noise cut.wav"] = "genuine"
    # Beside the music, as in a real library: passed over by the walk.
    with open(os.path.join(root, "good/genuine/cover.jpg"), "wb") as cover:
        cover.write(b"\xff\xd8\xff\xe0 not really a picture")
    return kinds
