#!/usr/bin/env bash
# Draws the monitor's icon, monitor/icon/trellvane.ico: a blue tile with the
# bars of a spectrum whose top band is cut short, the mark of a lossy source.
# Each size is drawn on its own pixel grid (not scaled down from a large
# one), so that the small sizes stay sharp: 16, 32 and 48 pixels, their
# 150 % and 200 % sizes (24, 48, 64, 72, 96), and 256 for Explorer's large
# views. Needs ImageMagick (tools/setup.sh installs it); the icon is kept in
# the tree, so building does not run this.
set -euo pipefail
cd "$(dirname "$0")/.."
out=monitor/icon/trellvane.ico
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the drawing for an N-pixel icon as MVG, on a grid of N units.
draw_commands() { # N
    local n=$1
    awk -v n="$n" 'BEGIN {
        # Design units: a 48 x 48 tile; s turns them into pixels.
        s = n / 48.0
        margin = (n <= 16) ? 0 : 1
        radius = (n <= 16) ? 2 : 7 * s
        printf "fill #1d4f91 stroke none\n"
        printf "roundrectangle %d,%d %d,%d %.2f,%.2f\n", margin, margin, n - 1 - margin, n - 1 - margin, radius, radius
        # Fewer, wider bars at the small sizes: a bar is at least two pixels.
        if (n <= 24) { count = 4; split("0.70 0.90 0.60 0.22", height, " ") }
        else         { count = 6; split("0.62 0.80 0.92 0.70 0.52 0.18", height, " ") }
        # Whole pixels for the bars: an even pitch, the group centred.
        pitch = int(n * ((n <= 24) ? 0.75 : 0.66) / count)
        gap = (n <= 24) ? 1 : int(pitch * 0.28 + 0.5)
        left = int((n - pitch * count + gap) / 2)
        bottom = int(n * 0.80); top = n * 0.20
        for (i = 1; i <= count; i++) {
            x0 = left + (i - 1) * pitch
            x1 = x0 + pitch - gap - 1
            y0 = int(bottom - (bottom - top) * height[i] + 0.5)
            colour = (i == count) ? "#ff8c2a" : "#e9f3ff"
            printf "fill %s rectangle %d,%d %d,%d\n", colour, x0, y0, x1, bottom - 1
        }
        # The base line under the bars.
        thickness = (n <= 16) ? 1 : int(s * 2 + 0.5)
        printf "fill #9cc3f0 rectangle %d,%d %d,%d\n", left, bottom, left + pitch * count - gap - 1, bottom + thickness - 1
    }'
}

pngs=()
for n in 16 24 32 48 64 72 96 256; do
    convert -size "${n}x${n}" xc:none -draw "$(draw_commands "$n")" "PNG32:$work/$n.png"
    pngs+=("$work/$n.png")
done
convert "${pngs[@]}" "$out"
echo "$out: $(identify "$out" | awk '{ print $3 }' | tr '\n' ' ')"
