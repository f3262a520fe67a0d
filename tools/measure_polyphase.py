#!/usr/bin/env python3
"""Measures the MPEG audio polyphase window from a Debian decoder's output.

Writes Layer I frames (the simplest layer: 4-bit allocations, 6-bit scale
factors, plain samples) in which one band holds one non-zero sample, decodes
them with ffmpeg's floating-point decoder, and reads the band's impulse
response, which is the window times the band's cosine modulation. The window
is then the least-squares fit over all 32 bands. Prints it as a C++ table for
analyser/polyphase_window.cpp. Needs ffmpeg; takes a few seconds."""
import math
import struct
import subprocess
import sys
import tempfile

BANDS = 32
TAPS = 512


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, width):
        for i in range(width - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def bytes(self):
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            byte = 0
            for bit in self.bits[i:i + 8]:
                byte = byte * 2 + bit
            out.append(byte)
        return bytes(out)


def layer1_frame(band, impulse):
    """One mono Layer I frame at 32 kHz, 128 kbit/s (192 bytes)."""
    bits = Bits()
    bits.put(0xFFF, 12)      # sync
    bits.put(1, 1)           # MPEG-1
    bits.put(3, 2)           # layer I
    bits.put(1, 1)           # no CRC
    bits.put(4, 4)           # 128 kbit/s
    bits.put(2, 2)           # 32 kHz
    bits.put(0, 1)           # no padding
    bits.put(0, 1)           # private
    bits.put(3, 2)           # single channel
    bits.put(0, 2)
    bits.put(0, 1)
    bits.put(0, 1)
    bits.put(0, 2)           # no emphasis
    for b in range(BANDS):   # allocation: 4-bit samples in the one band
        bits.put(3 if b == band else 0, 4)
    bits.put(9, 6)           # scale factor index 9
    for s in range(12):
        # Code 7 is zero in a 4-bit sample, code 15 the largest positive value.
        bits.put(15 if (impulse and s == 0) else 7, 4)
    while len(bits.bits) < 192 * 8:
        bits.put(0, 1)
    return bits.bytes()


def response(band, folder):
    frames = b''.join(layer1_frame(band, i == 3) for i in range(8))
    source = f'{folder}/band{band}.mp1'
    with open(source, 'wb') as f:
        f.write(frames)
    raw = subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-f', 'mp3', '-c:a', 'mp1float',
                          '-i', source, '-f', 'f32le', '-'], check=True, capture_output=True).stdout
    return list(struct.unpack(f'<{len(raw) // 4}f', raw))


def main():
    with tempfile.TemporaryDirectory() as folder:
        responses = [response(band, folder) for band in range(BANDS)]
    # The window's first tap is zero: its impulse responses start one sample
    # before their first non-zero value.
    start = min(min(i for i, v in enumerate(r) if abs(v) > 1e-7) for r in responses) - 1
    best = None
    for phase in range(64):
        window, residual = [], 0.0
        for n in range(TAPS):
            cosines = [math.cos((2 * k + 1) * (n + phase) * math.pi / 64) for k in range(BANDS)]
            values = [responses[k][start + n] for k in range(BANDS)]
            d = sum(c * v for c, v in zip(cosines, values)) / sum(c * c for c in cosines)
            residual += sum((v - d * c) ** 2 for c, v in zip(cosines, values))
            window.append(d)
        if best is None or residual < best[0]:
            best = (residual, start, phase, window)
    residual, start, phase, window = best
    energy = sum(v * v for v in window)
    print(f'// residual {residual:.3g}, start {start}, phase {phase}', file=sys.stderr)
    # Unit energy, main lobe positive.
    scale = (1.0 if sum(window) > 0 else -1.0) / math.sqrt(energy)
    for i in range(0, TAPS, 4):
        print('    ' + ', '.join(f'{window[i + j] * scale:.9e}f' for j in range(4)) + ',')


main()
