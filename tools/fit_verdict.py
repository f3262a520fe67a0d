#!/usr/bin/env python3
"""Fits the verdict's logistic weights (analyser/verdict.cpp) on the TUNING
part of build/corpus/results.tsv (written by tools/bench.sh accuracy), and
shows how well the probabilities are calibrated on both parts. The held-out
part never enters the fit. Prints the weights to copy into verdict.cpp."""
import math
import sys

GRID_ALLOWANCE = 4
WALL_DROP_DB = 20
WALL_CLEAR_HZ = 1000
NYQUIST = 22050


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def features(row):
    grid = 0.0
    for key in ('mp3', 'aac', 'vorbis'):
        score = number(row[key])
        if score is not None:
            grid = max(grid, math.log1p(max(0.0, score - GRID_ALLOWANCE)))
    edge = number(row['edge'])
    drop = number(row['drop']) or 0.0
    steady = (number(row['steady']) or 0.0) / 100
    wall = steady if edge is not None and drop >= WALL_DROP_DB and edge <= NYQUIST - WALL_CLEAR_HZ else 0.0
    switching = (number(row['switching']) or 0.0) / 100
    return [grid, wall, switching, 1.0]


def load(path):
    with open(path) as f:
        header = f.readline().rstrip('\n').split('\t')
        rows = [dict(zip(header, line.rstrip('\n').split('\t'))) for line in f]
    return [r for r in rows if r['verdict'] != 'unqualified']


def fit(rows):
    xs = [features(r) for r in rows]
    ys = [0.0 if r['class'] == 'genuine' else 1.0 for r in rows]
    # Genuine items are few against many lossy ones: weigh the two alike.
    positives = sum(ys)
    negatives = len(ys) - positives
    weights = [0.5 / negatives if y == 0 else 0.5 / positives for y in ys]
    w = [1.0, 1.0, 1.0, 0.0]
    for _ in range(20000):
        gradient = [0.0] * 4
        for x, y, weight in zip(xs, ys, weights):
            z = sum(a * b for a, b in zip(w, x))
            p = 1 / (1 + math.exp(-max(-30, min(30, z))))
            for i in range(4):
                gradient[i] += weight * (p - y) * x[i]
        for i in range(4):
            gradient[i] += 1e-3 * w[i] if i < 3 else 0
            w[i] -= 2.0 * gradient[i]
    return w


def calibration(rows, w, title):
    bins = {}
    for r in rows:
        z = sum(a * b for a, b in zip(w, features(r)))
        p = 1 / (1 + math.exp(-max(-30, min(30, z))))
        shown = p if p >= 0.5 else 1 - p
        right = (p >= 0.5) == (r['class'] != 'genuine')
        key = min(9, int(shown * 10))
        n, k = bins.get(key, (0, 0))
        bins[key] = (n + 1, k + (1 if right else 0))
    print(title)
    for key in sorted(bins):
        n, k = bins[key]
        print(f'  shown {key * 10:3d}-{key * 10 + 9:3d}%: {n:4d} items, {100 * k / n:5.1f}% right')


rows = load(sys.argv[1] if len(sys.argv) > 1 else 'build/corpus/results.tsv')
tuning = [r for r in rows if r['part'] == 'tuning']
w = fit(tuning)
print(f'WEIGHT_GRID = {w[0]:.2f}; WEIGHT_WALL = {w[1]:.2f}; WEIGHT_SWITCHING = {w[2]:.2f}; BIAS = {w[3]:.2f}')
calibration(tuning, w, 'tuning part')
calibration([r for r in rows if r['part'] == 'heldout'], w, 'held-out part')


def calls(rows, w, title):
    print(title + ' (verdicts these weights would give)')
    classes = {}
    for r in rows:
        z = sum(a * b for a, b in zip(w, features(r)))
        n, k = classes.get(r['class'], (0, 0))
        classes[r['class']] = (n + 1, k + (1 if z >= 0 else 0))
    for name in sorted(classes):
        n, k = classes[name]
        print(f'  {name:14s} {n:4d} items, {100 * k / n:5.1f}% called lossy')


calls(tuning, w, 'tuning part')
calls([r for r in rows if r['part'] == 'heldout'], w, 'held-out part')
