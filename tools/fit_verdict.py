#!/usr/bin/env python3
"""Fits TrellvaneA's verdict (analyser/verdict.cpp) on the evidence columns of
tools/accuracy.sh's results.tsv, and gives the held-out verdicts by
leave-one-source-out: for each of the eight sources in turn, the threshold and
the map to a probability are fitted on the other seven and applied to it.

  fit_verdict.py RESULTS.tsv HELD_OUT.tsv

writes HELD_OUT.tsv in results.tsv's layout with each item's verdict,
probability and family as its held-out fold gives them (tools/accuracy_table.py
prints the table from it), prints each fold's constants, and last the
constants fitted on all eight sources, to be written into verdict.cpp.

The procedure, the same in every fold and for the shipped constants:
- A family's evidence is its excess: passing frames above the chance of one in
  its references + 1, in binomial standard deviations. The track's evidence
  is the largest excess of its families.
- Threshold: a Gumbel (extreme-value) distribution is fitted by moments to the
  largest excess of the genuine training items; the threshold is where it
  predicts one genuine track in 10,000 above it (all families together).
  Lossy items play no part in it.
- Map: P(lossy) = 1 / (1 + exp(-(slope * (excess - threshold) + wall_weight * wall))),
  slope > 0 and wall_weight >= 0 by maximum likelihood (with a small ridge),
  genuine and lossy training items weighed to a prior of one half. "MPEG" when a family with at
  least 8 passing frames reaches the threshold (then P(lossy) >= 0.5).
- An item on which no family tested FRAMES_PASSED_MIN frames is not judged
  ("unqualified": nothing was measured that could have shown a codec) and
  plays no part in the fit.
- An item read on N time bases (the readings column: a 48 kHz track is also
  read back at 44.1 kHz) has N chances to pass by chance: its threshold rises
  by the fitted null's scale times ln N, which keeps the predicted false
  alarms at one in 10,000.
"""
import collections
import math
import sys

# A frame passes by chance once in its family's references + 1 (MP3 and MP2
# read 15, the MDCT families 8: analyser/mp3_grid.cpp, mp2_grid.cpp, codec_grid.h).
REFERENCES = {"MP3": 15, "MP2": 15, "AAC": 8, "Vorbis": 8, "Opus": 8}
FRAMES_PASSED_MIN = 8
FALSE_ALARM_RATE = 1e-4
# In verdict.cpp's order, which breaks ties.
FAMILIES = ("MP3", "MP2", "AAC", "Vorbis", "Opus")
TRANSFORM = {"MP3": 0, "MP2": 1, "AAC": 2, "Vorbis": 2, "Opus": 3}  # families counting one transform's coefficients
COLUMNS = (("mp3_tested", "mp3_passed"), ("mp2_tested", "mp2_passed"), ("aac_tested", "aac_passed"),
           ("vorbis_tested", "vorbis_passed"), ("opus_tested", "opus_passed"))
EULER = 0.5772156649
RIDGE = 1e-3  # on the weighted log-likelihood, whose weights sum to 1


def excess(tested, passed, family):
    if tested <= 0:
        return None
    chance = 1 / (REFERENCES[family] + 1)
    return (passed - tested * chance) / math.sqrt(tested * chance * (1 - chance))


def evidence(row):
    """Per family (tested, passed, excess) and the wall; None when the item has no evidence line."""
    if row.get("wall", "") == "":
        return None
    families = []
    for (tested_key, passed_key), family in zip(COLUMNS, FAMILIES):
        # A line measured before a family's test had none: not measured.
        tested, passed = int(row.get(tested_key) or 0), int(row.get(passed_key) or 0)
        families.append((tested, passed, excess(tested, passed, family)))
    return families, float(row["wall"])


def judged(families):
    """Whether some family tested frames enough that a codec could have been caught."""
    return any(tested >= FRAMES_PASSED_MIN for tested, _, _ in families)


def largest_excess(families, floor_at_zero=True):
    values = [e for _, _, e in families if e is not None]
    if not values:
        return 0.0 if floor_at_zero else None
    return max(max(values), 0.0) if floor_at_zero else max(values)


def gumbel_threshold(values):
    """The threshold and the fitted null's scale."""
    n = len(values)
    mean = sum(values) / n
    spread = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
    scale = spread * math.sqrt(6) / math.pi
    location = mean - EULER * scale
    return location - scale * math.log(-math.log(1 - FALSE_ALARM_RATE)), scale


def raise_for(row, scale):
    """How far the threshold rises for an item read on more than one time base
    (a 48 kHz track also read back at 44.1 kHz): its extra chances to pass."""
    readings = int(row.get("readings") or 1)
    return scale * math.log(max(1, readings))


def fit_map(points, threshold):
    """points: (excess, wall, lossy). Newton's method with step halving on the
    weighted log-likelihood of (slope, wall_weight), with a small ridge
    (RIDGE) so that a wall seen only on one side cannot drive its weight to
    infinity; wall_weight is kept >= 0 (a wall never counts for lossless)."""
    genuine = sum(1 for p in points if not p[2])
    lossy = len(points) - genuine
    weights = [0.5 / lossy if y else 0.5 / genuine for _, _, y in points]

    def objective(slope, wall_weight):
        total = -0.5 * RIDGE * (slope * slope + wall_weight * wall_weight)
        for (z, wall, y), weight in zip(points, weights):
            eta = slope * (z - threshold) + wall_weight * wall
            # log sigmoid(eta) for lossy, log sigmoid(-eta) for genuine
            signed = eta if y else -eta
            total -= weight * (math.log1p(math.exp(-signed)) if signed > -30 else -signed)
        return total

    def newton(use_wall):
        slope, wall_weight = 0.5, 0.0
        current = objective(slope, wall_weight)
        for _ in range(200):
            g0 = -RIDGE * slope
            g1 = -RIDGE * wall_weight if use_wall else 0.0
            h00, h01, h11 = RIDGE, 0.0, RIDGE
            for (z, wall, y), weight in zip(points, weights):
                x0, x1 = z - threshold, wall if use_wall else 0.0
                eta = slope * x0 + wall_weight * x1
                p = 1 / (1 + math.exp(-max(-40.0, min(40.0, eta))))
                r = (1.0 if y else 0.0) - p
                g0 += weight * r * x0
                g1 += weight * r * x1
                v = weight * p * (1 - p)
                h00 += v * x0 * x0
                h01 += v * x0 * x1
                h11 += v * x1 * x1
            if use_wall:
                det = h00 * h11 - h01 * h01
                d0 = (h11 * g0 - h01 * g1) / det
                d1 = (h00 * g1 - h01 * g0) / det
            else:
                d0, d1 = g0 / h00, 0.0
            step = 1.0
            while step > 1e-6:
                trial = (max(1e-3, slope + step * d0), wall_weight + step * d1)
                value = objective(*trial)
                if value >= current:
                    break
                step /= 2
            if step <= 1e-6:
                break
            slope, wall_weight = trial
            gain, current = value - current, value
            if gain < 1e-12:
                break
        return slope, wall_weight

    slope, wall_weight = newton(True)
    if wall_weight < 0:
        slope, wall_weight = newton(False)
        wall_weight = 0.0
    return slope, wall_weight


def fit(rows):
    measured = [(r, evidence(r)) for r in rows]
    measured = [(r, e) for r, e in measured if e is not None and judged(e[0])]
    null = [largest_excess(e[0], floor_at_zero=False) for r, e in measured if is_genuine(r)]
    threshold, scale = gumbel_threshold([v for v in null if v is not None])
    # A raised threshold is the same as a lowered excess.
    points = [(largest_excess(e[0]) - raise_for(r, scale), e[1], not is_genuine(r)) for r, e in measured]
    slope, wall_weight = fit_map(points, threshold)
    return threshold, slope, wall_weight, scale


def judge(row, constants):
    """The verdict, per cent and family as verdict.cpp gives them with these constants."""
    base, slope, wall_weight, scale = constants
    threshold = base + raise_for(row, scale)
    e = evidence(row)
    if e is None:
        return row["verdict"], row["probability"], row["family"]
    families, wall = e
    if not judged(families):
        return "unqualified", "", "none"
    z = largest_excess(families)
    p = 1 / (1 + math.exp(-(slope * (z - threshold) + wall_weight * wall)))
    caught = [(x, name) for (tested, passed, x), name in zip(families, FAMILIES)
              if x is not None and passed >= FRAMES_PASSED_MIN and x >= threshold]
    if caught:
        return "MPEG", str(min(99, max(50, round_half_away(100 * p)))), strongest(caught, row["family"])
    return "CDDA", str(min(99, max(50, round_half_away(100 * (1 - p))))), "none"


def strongest(caught, engine_family):
    """The family named among those caught, as verdict.cpp names it: the largest
    excess, the first on a tie; but between families of one transform (AAC and
    Vorbis) the higher grid score. Scores are not in the evidence columns, so
    between those two the engine's own choice stands where it named one of
    them (it had both caught, or only that one), else the excess decides."""
    best = None
    for x, name in caught:
        if best is None:
            best = (x, name)
        elif TRANSFORM[name] == TRANSFORM[best[1]] and engine_family in (name, best[1]):
            best = (x, engine_family) if engine_family == name else best
        elif x > best[0]:
            best = (x, name)
    return best[1]


def round_half_away(value):
    return int(math.floor(abs(value) + 0.5)) * (1 if value >= 0 else -1)


def is_genuine(row):
    """Genuine items: the corpus's genuine folder and its copies made without a
    codec (genuine-48k, resampled to 48 kHz)."""
    return row["class"] == "genuine" or row["class"].startswith("genuine-")


def source_of(row):
    return row["item"].split("-")[0]


def main():
    with open(sys.argv[1]) as table:
        header = table.readline().rstrip("\n").split("\t")
        rows = [dict(zip(header, line.rstrip("\n").split("\t"))) for line in table]
    sources = sorted({source_of(r) for r in rows})
    held_out = {}
    print("Leave-one-source-out folds: constants fitted on the other sources")
    print(f"{'held out':<8} {'threshold':>9} {'slope':>7} {'wall':>7} {'largest genuine excess held out':>32}")
    for source in sources:
        training = [r for r in rows if source_of(r) != source]
        constants = fit(training)
        tested = [r for r in rows if source_of(r) == source]
        largest = max((largest_excess(evidence(r)[0]) for r in tested
                       if is_genuine(r) and evidence(r) is not None and judged(evidence(r)[0])), default=float("nan"))
        print(f"{source:<8} {constants[0]:9.3f} {constants[1]:7.3f} {constants[2]:7.3f} {largest:32.2f}")
        for r in tested:
            held_out[id(r)] = judge(r, constants)
    with open(sys.argv[2], "w") as out:
        out.write("\t".join(header) + "\n")
        for r in rows:
            verdict, probability, family = held_out[id(r)]
            changed = dict(r, verdict=verdict, probability=probability, family=family)
            out.write("\t".join(changed.get(k, "") for k in header) + "\n")
    threshold, slope, wall_weight, scale = fit(rows)
    print("\nFitted on all sources (for analyser/verdict.cpp):")
    print(f"const double VERDICT_EXCESS_THRESHOLD = {threshold:.3f};")
    print(f"const double VERDICT_SLOPE = {slope:.3f};")
    print(f"const double VERDICT_WALL_WEIGHT = {wall_weight:.3f};")
    print(f"const double VERDICT_NULL_SCALE = {scale:.3f};")


main()
