"""Seeds for the decoder's fuzzer: short files of every container the checker
reads (made with sox and ffmpeg), each whole, cut at several lengths and with
bits flipped at random places (fixed seed, so the corpus is the same each
time).   make_decoder_corpus.py DIR"""

import os
import random
import subprocess
import sys
import tempfile

FORMATS = {  # extension -> ffmpeg output options
    "flac": ["-c:a", "flac"], "m4a": ["-c:a", "alac"], "wv": ["-c:a", "wavpack"], "tta": ["-c:a", "tta"],
    "aiff": ["-c:a", "pcm_s16be"], "wav": ["-c:a", "pcm_s24le"], "mp3": ["-c:a", "libmp3lame"],
    "opus": ["-c:a", "libopus"], "ogg": ["-c:a", "libvorbis"], "aac": ["-c:a", "aac"], "caf": ["-c:a", "alac"],
    "mka": ["-c:a", "flac"],
}
CUTS = [0.02, 0.1, 0.3, 0.5, 0.9]
FLIPS_PER_FILE = 6


def main(folder):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(19)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2", source, "synth", "0.4", "pinknoise"],
                       check=True)
        for extension, options in FORMATS.items():
            made = os.path.join(work, "made." + extension)
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source] + options + [made], check=True)
            with open(made, "rb") as file:
                whole = file.read()
            variants = {"whole": whole}
            for cut in CUTS:
                variants["cut%02d" % int(cut * 100)] = whole[: int(len(whole) * cut)]
            for flip in range(FLIPS_PER_FILE):
                damaged = bytearray(whole)
                for _ in range(1 + flip * 2):
                    at = rng.randrange(len(damaged))
                    damaged[at] ^= 1 << rng.randrange(8)
                variants["flip%d" % flip] = bytes(damaged)
            for name, data in variants.items():
                with open(os.path.join(folder, "%s-%s" % (extension, name)), "wb") as file:
                    file.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
