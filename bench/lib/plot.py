"""Draws the copies' throughput over time from the samples bench/run took
(bench/lib/sample_bytes.py), the program next to its peers, so that stalls and ramps show.

    /usr/bin/python3 plot.py SAMPLE_DIR OUT.svg

A sample file is named WHERE-COPY-TOOL-RUN.tsv (loopback-download-curl-2.tsv,
link-game-upload-lftp-1.tsv). One panel per copy and place, every run a line. Time counts from
the copy's first bytes on the interface; the rate is taken over a sliding window (50 ms on
loopback, 500 ms on the link) and counts whole frames, headers included, as the link's limit
does. Exits 1 when there is nothing to draw.
"""

import collections
import glob
import os
import sys

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the back end)

COPIES = [
    ("download", "one large file, Copy To PC"),
    ("upload", "one large file, Copy To Xbox"),
    ("game-download", "game folder, from the console"),
    ("game-upload", "game folder, to the console"),
]
PLACES = [("loopback", "loopback", 0.05, 1048576, "MiB/s"), ("link", "shaped link", 0.5, 1e6 / 8, "Mbit/s")]
TOOLS = {"ours": ("the FTP window", "tab:blue"), "curl": ("curl", "tab:orange"), "lftp": ("lftp", "tab:green")}
LINK_LIMIT_MBIT = 100


def read(path):
    points = []
    for line in open(path):
        parts = line.split()
        if len(parts) == 2:
            points.append((float(parts[0]), int(parts[1])))
    return points


def rates(points, window, unit):
    """(seconds since the first bytes, rate) over a sliding window; empty if nothing moved."""
    if len(points) < 2:
        return []
    base = points[0][1]
    start = next((i for i, (_, b) in enumerate(points) if b - base > 65536), None)
    if start is None:
        return []
    last = max(i for i, (_, b) in enumerate(points) if b > points[-1][1] - 65536)
    points = points[max(start - 1, 0):last + 1]
    t0 = points[0][0]
    out = []
    j = 0
    for t, b in points[1:]:
        while points[j + 1][0] <= t - window:
            j += 1
        tj, bj = points[j]
        if t > tj:
            out.append((t - t0, (b - bj) / (t - tj) / unit))
    return out


def main():
    source, target = sys.argv[1], sys.argv[2]
    series = collections.defaultdict(list)
    for path in sorted(glob.glob(os.path.join(source, "*.tsv"))):
        stem = os.path.basename(path)[:-4]
        where, rest = stem.split("-", 1)
        copy, tool, run = rest.rsplit("-", 2)
        series[(where, copy)].append((tool, run, read(path)))
    copies = [c for c in COPIES if any((p[0], c[0]) in series for p in PLACES)]
    places = [p for p in PLACES if any((p[0], c[0]) in series for c in COPIES)]
    if not copies:
        return 1
    fig, axes = plt.subplots(len(copies), len(places), figsize=(6.5 * len(places), 2.8 * len(copies)),
                             squeeze=False, constrained_layout=True)
    for row, (copy, copy_title) in enumerate(copies):
        for col, (where, place_title, window, unit, unit_name) in enumerate(places):
            ax = axes[row][col]
            ax.set_title("%s, %s" % (copy_title, place_title), fontsize=10)
            ax.set_xlabel("seconds since the first bytes", fontsize=8)
            ax.set_ylabel(unit_name + " on the interface", fontsize=8)
            ax.tick_params(labelsize=8)
            ax.grid(True, alpha=0.3)
            named = set()
            for tool, run, points in sorted(series.get((where, copy), [])):
                curve = rates(points, window, unit)
                if not curve:
                    continue
                label, colour = TOOLS.get(tool, (tool, "tab:gray"))
                ax.plot([c[0] for c in curve], [c[1] for c in curve], color=colour, alpha=0.7, linewidth=1,
                        label=None if tool in named else label)
                named.add(tool)
            if where == "link":
                ax.axhline(LINK_LIMIT_MBIT, color="black", linestyle="--", linewidth=0.8, label="link limit")
            ax.set_ylim(bottom=0)
            if named or where == "link":
                ax.legend(fontsize=8, loc="lower right")
    fig.savefig(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
