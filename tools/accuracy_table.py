#!/usr/bin/env python3
"""Prints TrellvaneA's measured accuracy table from the held-out verdicts
tools/fit_verdict.py writes from tools/accuracy.sh's results.tsv (each
source judged with the threshold and map fitted on the other seven): genuine
items called MPEG per class and per source with the 95 % upper confidence
bound of the false-alarm rate, the caught share and the family named right
per lossy setting and per source, a reliability table for the printed per
cent, and the speed."""
import collections
import math
import re
import sys

# The family each lossy setting should be named as (by its name's start).
FAMILIES = [("lame", "MP3"), ("shine", "MP3"), ("ff-mp2", "MP2"), ("twolame", "MP2"), ("ff-aac", "AAC"),
            ("vorbis", "Vorbis"), ("oggenc", "Vorbis"), ("opus", "Opus")]
SOURCES = {"spi": "sonic-pi-samples", "fgm": "fluid-soundfont-gm", "msg": "musescore-general-soundfont-lossless",
           "avl": "avldrums.lv2-soundfont", "csd": "csound-soundfont", "opl": "opl3-soundfont",
           "fp": "freepats", "sox": "sox synthesis"}
RISK_CLASSES = {"lowpass", "silence", "dithersil", "bit24", "sr48", "up96", "hits"}


def binomial_cdf(k, n, p):
    if p <= 0:
        return 1.0
    if p >= 1:
        return 0.0 if k < n else 1.0
    total = 0.0
    for i in range(k + 1):
        log_term = (math.lgamma(n + 1) - math.lgamma(i + 1) - math.lgamma(n - i + 1)
                    + i * math.log(p) + (n - i) * math.log1p(-p))
        total += math.exp(log_term)
    return min(1.0, total)


def upper_bound(k, n, confidence=0.95):
    """One-sided Clopper-Pearson upper bound; for k = 0 it is 1 - 0.05^(1/n),
    about 3/n (the rule of three)."""
    if n == 0:
        return float("nan")
    if k >= n:
        return 1.0
    low, high = k / n, 1.0
    for _ in range(60):
        middle = (low + high) / 2
        if binomial_cdf(k, n, middle) > 1 - confidence:
            low = middle
        else:
            high = middle
    return high


def is_genuine(row):
    """The genuine folder and its copies made without a codec (genuine-48k)."""
    return row["class"] == "genuine" or row["class"].startswith("genuine-")


def family_of(setting):
    plain = setting.split("+")[0]
    for start, family in FAMILIES:
        if plain.startswith(start):
            return family
    return "?"


def read_rows(path):
    with open(path) as table:
        header = table.readline().rstrip("\n").split("\t")
        for line in table:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            row["source"], row["kind"] = row["item"].split("-")[:2]
            yield row


def percent(part, whole):
    return f"{100 * part / whole:5.1f}%" if whole else "    -"


def print_genuine(rows):
    print("\nGenuine items called MPEG (false alarms), 95 % upper bound of the rate (one-sided Clopper-Pearson)")
    print(f"{'class':<28} {'items':>6} {'MPEG':>5} {'bound':>7} {'CDDA':>6} {'unqual.':>8} {'band-limited line':>18}")
    groups = collections.defaultdict(list)
    for row in rows:
        groups[("risk: " if row["kind"] in RISK_CLASSES else "plain: ") + row["kind"]].append(row)
        if row["class"] != "genuine":  # a copy of every class: its own line too
            groups["copies: " + row["class"]].append(row)
    for name in sorted(groups) + ["all genuine"]:
        members = rows if name == "all genuine" else groups[name]
        n = len(members)
        mpeg = sum(r["verdict"] == "MPEG" for r in members)
        print(f"{name:<28} {n:>6} {mpeg:>5} {100 * upper_bound(mpeg, n):6.2f}% "
              f"{sum(r['verdict'] == 'CDDA' for r in members):>6} {sum(r['verdict'] == 'unqualified' for r in members):>8} "
              f"{sum(r['limited'] != '' for r in members):>18}")
    print("\nGenuine items per source (each judged by the fold that left its source out)")
    print(f"{'source':<46} {'items':>6} {'MPEG':>5} {'bound':>7}")
    for short, package in SOURCES.items():
        members = [r for r in rows if r["source"] == short]
        mpeg = sum(r["verdict"] == "MPEG" for r in members)
        print(f"{package + ' (' + short + ')':<46} {len(members):>6} {mpeg:>5} {100 * upper_bound(mpeg, len(members)):6.2f}%")
    for row in rows:
        if row["verdict"] == "MPEG":
            print(f"FALSE ALARM: {row['item']} ({SOURCES.get(row['source'], row['source'])}, class {row['kind']}): "
                  f"MPEG {row['probability']}%, family {row['family']}")


def print_lossy(rows):
    print("\nLossy items: caught (called MPEG) and family named right among those caught")
    print(f"{'setting':<22} {'family':<7} {'items':>6} {'caught':>7} {'family right':>13}")
    by_setting = collections.defaultdict(list)
    for row in rows:
        by_setting[row["class"]].append(row)
    for setting in sorted(by_setting):
        members = by_setting[setting]
        caught = [r for r in members if r["verdict"] == "MPEG"]
        right = sum(r["family"] == family_of(setting) for r in caught)
        print(f"{setting:<22} {family_of(setting):<7} {len(members):>6} {percent(len(caught), len(members)):>7} "
              f"{percent(right, len(caught)):>13}")
    caught = [r for r in rows if r["verdict"] == "MPEG"]
    right = sum(r["family"] == family_of(r["class"]) for r in caught)
    print(f"{'all lossy':<22} {'':<7} {len(rows):>6} {percent(len(caught), len(rows)):>7} {percent(right, len(caught)):>13}")
    print("\nLossy items caught per source")
    for short, package in SOURCES.items():
        members = [r for r in rows if r["source"] == short]
        caught = sum(r["verdict"] == "MPEG" for r in members)
        print(f"{package + ' (' + short + ')':<46} {len(members):>6} {percent(caught, len(members)):>7}")


def print_reliability(rows):
    """N is P(verdict) for as many lossy tracks as genuine ones, and the corpus
    holds more lossy items: "at 1:1" weighs each item so that the genuine and
    the lossy ones count half each, the prior N is stated for; "right" is the
    plain share of the items."""
    genuine = sum(is_genuine(r) for r in rows)
    lossy = len(rows) - genuine
    weight = {True: 0.5 / max(1, genuine), False: 0.5 / max(1, lossy)}
    print("\nReliability of the printed per cent (right: MPEG on a lossy item, CDDA on a genuine one;"
          " at 1:1: genuine and lossy items weighed to half each, the prior N is for)")
    print(f"{'printed N':<10} {'items':>6} {'mean N':>7} {'right':>7} {'at 1:1':>7}")
    bins = [(50, 59), (60, 69), (70, 79), (80, 89), (90, 94), (95, 99), (100, 100)]
    for low, high in bins:
        members = [r for r in rows if r["probability"] and low <= int(r["probability"]) <= high]
        right = [r for r in members if (r["verdict"] == "MPEG") == (not is_genuine(r))]
        mean = sum(int(r["probability"]) for r in members) / len(members) if members else float("nan")
        weighed = sum(weight[is_genuine(r)] for r in members)
        weighed_right = sum(weight[is_genuine(r)] for r in right)
        print(f"{low:>3}-{high:<3}%   {len(members):>6} {mean:6.1f}% {percent(len(right), len(members)):>7} "
              f"{percent(weighed_right, weighed) if members else '    -':>7}")
    unqualified = sum(r["verdict"] == "unqualified" for r in rows)
    print(f"{'unqualified':<10} {unqualified:>6}")


# MP3 bitrates as encoders offer them: "within one step" is at most one place
# away in this list.
MP3_STEPS = [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]


def within_one_step(estimate, kbps):
    """An estimate "128" or "224-256" lies within one step of kbps when both its
    ends do."""
    if not estimate:
        return False
    ends = [int(part) for part in estimate.split("-")]
    if kbps not in MP3_STEPS or any(end not in MP3_STEPS for end in ends):
        return False
    return all(abs(MP3_STEPS.index(end) - MP3_STEPS.index(kbps)) <= 1 for end in ends)


def holds(estimate, kbps):
    """An MP2 estimate "256", or a range "320-384" (a least bitrate, or the
    sizes a variable one's frames took), holds kbps when kbps lies in it."""
    if not estimate:
        return False
    ends = [int(part) for part in estimate.split("-")]
    return ends[0] <= kbps <= ends[-1]


def is_the_setting(estimate, kbps):
    """"384" or "384-384" (at least the top bitrate) is 384 itself."""
    return bool(estimate) and all(int(part) == kbps for part in estimate.split("-"))


def print_bitrate(rows):
    """The bitrate estimate on MP3 and MP2 items caught and named right: the
    band edge's for MP3, the frames' count for MP2."""
    print("\nBitrate estimate on items caught and named right (MP3 CBR: within one standard step; "
          "MP2 constant: the setting itself, or within the range given)")
    print(f"{'setting':<22} {'caught':>7} {'estimated':>10} {'right':>8} {'the setting':>12} {'estimates seen'}")
    for setting in sorted({r["class"] for r in rows if family_of(r["class"]) in ("MP3", "MP2")}):
        family = family_of(setting)
        caught = [r for r in rows if r["class"] == setting and r["verdict"] == "MPEG" and r["family"] == family]
        estimated = [r for r in caught if r.get("bitrate")]
        right = exact = ""
        if family == "MP3":
            match = re.match(r"lame-cbr(\d+)", setting)
            if match:
                right = percent(sum(within_one_step(r["bitrate"], int(match.group(1))) for r in caught), len(caught))
        else:
            match = re.match(r"(?:ff-mp2|twolame)-(\d+)", setting)
            if match:
                kbps = int(match.group(1))
                right = percent(sum(holds(r["bitrate"], kbps) for r in caught), len(caught))
                exact = percent(sum(is_the_setting(r["bitrate"], kbps) for r in caught), len(caught))
        seen = collections.Counter(r["bitrate"] or "none" for r in caught)
        print(f"{setting:<22} {len(caught):>7} {percent(len(estimated), len(caught)):>10} {right:>8} {exact:>12} "
              f"{', '.join(f'{k} x{n}' for k, n in seen.most_common(4))}")


def print_speed(rows):
    seconds = sum(float(r["seconds"] or 0) for r in rows)
    cpu = sum(float(r["cpu"] or 0) for r in rows)
    if cpu > 0:
        print(f"\nSpeed on the corpus: {seconds:.0f} s of audio in {cpu:.1f} s of CPU time: "
              f"{seconds / cpu:.0f}x real time on one core")


def main():
    rows = list(read_rows(sys.argv[1]))
    genuine = [r for r in rows if is_genuine(r)]
    lossy = [r for r in rows if not is_genuine(r)]
    print(f"{len(genuine)} genuine items from {len({r['source'] for r in genuine})} sources, {len(lossy)} lossy items "
          f"in {len({r['class'] for r in lossy})} settings")
    print_genuine(genuine)
    print_lossy(lossy)
    print_reliability(rows)
    print_bitrate(lossy)
    print_speed(rows)


main()
