#!/usr/bin/env python3
"""Frame yield of every decoder on the synthesizer's weak signals.

For each family and each point of a ladder of Eb/N0 (and, for the RS41 and RS92, carrier-to-
noise) ratios, the synthesizer renders a flight with its truth, teltrace-cli decodes it, and
the share of the frames sent that were decoded good is printed: every check of the family
passed and the decoded values equal the truth. A frame decoded twice counts once. The RS41
and RS92 curves are plotted with gnuplot into a PNG. The SRS families send one value a message
and store a point only at the altitude; for them the share of the messages sent that were
logged with a good check comes first (each message counted once, and a message logged more
often than sent is counted as logged twice), then the share of the points.

    bench/yield.py [--build build/release] [--frames 100] [--png docs/yield.png] [--only rs41]
"""

import argparse
import collections
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

# The checks a frame of the family must pass (the *_ok fields of the runner's JSON).
ALL_SIX = ("status", "ptu", "gps_time", "gps_raw", "position", "aux")
CHECKS = {
    "rs41": ALL_SIX,
    "rs92sgp": ("status", "ptu", "gps_time", "gps_raw"),
    "rs92agp": ("status", "ptu", "gps_time", "gps_raw"),
    "m10": ALL_SIX[:5],
    "m20": ALL_SIX[:5],
    "dfm09": ALL_SIX[:5],
    "lms6": ALL_SIX,
    "imet": ALL_SIX,
    "c34": ALL_SIX[:5],
    "c50": ALL_SIX[:5],
}
# Decoder mode and options of a family.
MODES = {"m20": ("m10", ["--set", "M2K2trigger=69"])}
# The receiver's audio low-pass of a family (Hz, 4th order).
LOWPASS = {"rs41": 3500, "rs92sgp": 6000, "rs92agp": 6000, "m10": 12000, "m20": 12000,
           "dfm09": 5000, "lms6": 12000, "imet": 6000, "c34": 6000, "c50": 6000}
# Families whose frames carry no frame number (or always the same): matched by time.
BY_TIME = {"m10", "m20", "imet", "c34", "c50"}
# Truth frames no clip can hold whole: the RS92 SGP recording begins inside its first frame.
SKIP_FIRST = {"rs92sgp"}
# Families that send one value a message: their message logs are counted against the list of
# the messages sent.
MESSAGE_LOGS = {"c34": "_C34.txt", "c50": "_C50.txt"}
# The corpus runner's tolerances.
TOLERANCE = {"lat": 2e-6, "lon": 2e-6, "alt": 0.05, "pressure": 0.05, "temperature": 0.01,
             "humidity": 0.1}

# (family, label, kind, dB, synthesizer options)
POINTS = []
for db in (6, 7, 8, 9, 10, 11, 12):
    POINTS.append(("rs41", "Eb/N0", db, []))
for db in (6, 7, 8, 10, 12):
    POINTS.append(("rs41", "CNR", db, []))
for db in (8, 10, 12, 14, 16):
    POINTS.append(("rs92sgp", "Eb/N0", db, []))
for db in (6, 8, 10, 12):
    POINTS.append(("rs92sgp", "CNR", db, []))
for db in (6, 8, 10, 12, 14):
    POINTS.append(("rs92agp", "Eb/N0", db, []))
for db in (8, 10, 12):
    POINTS.append(("m10", "Eb/N0", db, []))
POINTS.append(("m20", "Eb/N0", 10, []))
for db in (6, 8, 10, 12):
    POINTS.append(("dfm09", "Eb/N0", db, []))
for db in (10, 12, 14, 16, 20, 24):
    POINTS.append(("lms6", "Eb/N0", db, []))
# Real LMS-6 send 9616 .. 9618 bit/s; the receiver's polarity is found without a setting.
POINTS.append(("lms6", "clean at 9616 bit/s", None, ["--ppm", "1667"]))
POINTS.append(("lms6", "clean at 9590 bit/s, inverted", None, ["--ppm", "-1042", "--invert"]))
POINTS.append(("lms6", "clean at 9630 bit/s", None, ["--ppm", "3125"]))
for family in ("c34", "c50"):
    for db in (8, 10, 12, 14):
        POINTS.append((family, "Eb/N0", db, []))
    POINTS.append((family, "clean", None, []))
POINTS.append(("imet", "clean", None, []))
POINTS.append(("rs92sgp", "10 bytes hit in 40 % of frames", None,
               ["--damage-bytes", "10", "--damage-share", "0.4"]))
POINTS.append(("rs41", "12 bytes a code word hit in all frames", None, ["--damage-bytes", "12"]))
# The iMet as flying iMet-1-RS and iMet-4 sondes send it (--sonde): a GPS and an extended PTU
# message back to back once a second. Its Eb/N0 rows are of this schedule.
POINTS.append(("imet", "clean, as sondes send", None, ["--sonde"]))
POINTS.append(("imet", "as sondes send, clock 0.4 % fast", None, ["--sonde", "--ppm", "4000"]))
POINTS.append(("imet", "as sondes send, clock 0.4 % slow", None, ["--sonde", "--ppm", "-4000"]))
POINTS.append(("imet", "as sondes send, 2 idle bits a character", None,
               ["--sonde", "--gap-bits", "2"]))
for db in (12, 13, 14, 16):
    POINTS.append(("imet", "Eb/N0", db, ["--sonde"]))


def matches(decoded, truth):
    for field, tolerance in TOLERANCE.items():
        if field not in decoded or field not in truth:
            continue
        d, t = decoded[field], truth[field]
        if d is None or t is None:
            if (d is None) != (t is None):
                return False
            continue
        if abs(d - t) > tolerance:
            return False
    for field in ("serial", "tow_ms"):
        if field in truth and field in decoded and decoded[field] != truth[field]:
            return False
    return True


def good_share(family, decoded_lines, truth_lines):
    truth = [json.loads(line) for line in truth_lines if line.strip()]
    if family in SKIP_FIRST:
        truth = truth[1:]
    key = "tow_ms" if family in BY_TIME or "frame" not in truth[0] else "frame"
    sent = {t[key]: t for t in truth}
    good = set()
    for line in decoded_lines:
        d = json.loads(line)
        if not all(d.get(check + "_ok") == 1 for check in CHECKS[family]):
            continue
        t = sent.get(d.get(key))
        if t is not None and matches(d, t):
            good.add(d[key])
    return len(good) / len(truth)


def message_share(sent_path, work, suffix):
    """Share of the messages sent that the log holds with a good check, and how many lines
    the log holds more often than they were sent (a message logged twice)."""
    with open(sent_path) as f:
        sent = collections.Counter(" ".join(line.split()[:2]) for line in f
                                   if line.strip() and "damaged" not in line)
    logged = collections.Counter()
    for name in os.listdir(work):
        if name.startswith("digitalsonde") and name.endswith(suffix):
            with open(os.path.join(work, name), encoding="latin-1") as f:
                for line in f:
                    words = line.split()
                    if len(words) >= 3 and "bad CRC" not in line:
                        logged[f"{words[1]} {words[2]}"] += 1
    good = sum(min(n, sent[key]) for key, n in logged.items())
    twice = sum(max(0, n - sent[key]) for key, n in logged.items() if key in sent)
    return good / sum(sent.values()), twice


def run_point(build, frames, point):
    family, kind, db, extra = point
    gen = os.path.join(build, "tools/sondegen/teltrace-sondegen")
    cli = os.path.join(build, "src/cli/teltrace-cli")
    seconds = frames // 2 if family == "rs92agp" else frames
    with tempfile.TemporaryDirectory() as work:
        audio = os.path.join(work, "clip.wav")
        truth = os.path.join(work, "truth.jsonl")
        synth = [gen, family, "-o", audio, "--truth", truth, "--seconds", str(seconds),
                 "--seed", "7", "--lowpass", str(LOWPASS[family]), "--lowpass-order", "4"]
        if kind == "Eb/N0":
            synth += ["--ebn0", str(db)]
        elif kind == "CNR":
            synth += ["--cnr", str(db)]
        if family in MESSAGE_LOGS:
            synth += ["--message-list", os.path.join(work, "sent.txt")]
        subprocess.run(synth + extra, check=True)
        mode, options = MODES.get(family, (family, []))
        out = subprocess.run([cli, "--json", "-m", mode, "--log-dir", work, "--set",
                              "LaunchLat=52.2", *options, audio],
                             check=True, capture_output=True, text=True).stdout
        with open(truth) as f:
            points = good_share(family, out.splitlines(), f.readlines())
        if family in MESSAGE_LOGS:
            return (points, *message_share(os.path.join(work, "sent.txt"), work,
                                           MESSAGE_LOGS[family]))
        return points


def plot(results, png):
    if not shutil.which("gnuplot"):
        print("yield.py: gnuplot not found (Debian: gnuplot-nox); no plot", file=sys.stderr)
        return
    curves = [("rs41", "Eb/N0", "RS41, Eb/N0"), ("rs41", "CNR", "RS41, FM CNR"),
              ("rs92sgp", "Eb/N0", "RS92 SGP, Eb/N0"), ("rs92sgp", "CNR", "RS92 SGP, FM CNR"),
              ("rs92agp", "Eb/N0", "RS92 AGP, Eb/N0")]
    with tempfile.TemporaryDirectory() as work:
        plots = []
        for i, (family, kind, title) in enumerate(curves):
            path = os.path.join(work, f"{i}.dat")
            with open(path, "w") as f:
                for (fam, k, db, _), share in results:
                    if fam == family and k == kind:
                        f.write(f"{db} {share:.4f}\n")
            style = "dashes" if kind == "CNR" else "solid"
            plots.append(f"'{path}' using 1:2 with linespoints dt {2 if style == 'dashes' else 1} "
                         f"lw 2 pt 7 title '{title}'")
        script = "\n".join([
            "set terminal pngcairo size 900,560 font 'DejaVu Sans,11'" if "cairo" in
            subprocess.run(["gnuplot", "-e", "set terminal"], capture_output=True,
                           text=True).stderr else "set terminal png size 900,560",
            f"set output '{png}'",
            "set title 'Frames decoded good (all checks, values equal to the truth)'",
            "set xlabel 'dB (Eb/N0 per information bit, or carrier-to-noise in 12 kHz IF)'",
            "set ylabel 'share of frames'",
            "set yrange [0:1.05]", "set xrange [5:17]", "set grid",
            "set key right bottom",
            "plot " + ", ".join(plots),
        ])
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
    print(f"plot: {png}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--frames", type=int, default=100, help="frames a point (default 100)")
    parser.add_argument("--png", default="docs/yield.png")
    parser.add_argument("--only", help="only this family")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()

    points = [p for p in POINTS if not args.only or p[0] == args.only]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        shares = list(pool.map(lambda p: run_point(args.build, args.frames, p), points))
    results = list(zip(points, shares))
    results_for_plot = [(p, s) for p, s in results if not isinstance(s, tuple)]

    print(f"{'family':<9} {'point':<42} {'good':>5}")
    for (family, kind, db, _), share in results:
        label = f"{kind} {db} dB" if db is not None else kind
        if isinstance(share, tuple):
            points, messages, twice = share
            print(f"{family:<9} {label:<42} {messages:5.2f} of messages"
                  f" ({twice} logged twice), {points:.2f} of points")
        else:
            print(f"{family:<9} {label:<42} {share:5.2f}")
    if not args.only or args.only.startswith("rs"):
        plot(results_for_plot, args.png)


if __name__ == "__main__":
    main()
