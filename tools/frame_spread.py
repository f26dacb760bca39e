#!/usr/bin/env python3
"""The spread of the intervals between drawn frames, from a --frame-times file (ms, one a line).

    tools/frame_spread.py FILE [--skip SECONDS]

Prints the count of frames, the intervals' p50, p90, p99 and largest, in ms. The first second
(the window opening, the first textures) is skipped unless told otherwise.
"""
import sys


def percentile(sorted_values, p):
    if not sorted_values:
        return float("nan")
    k = min(len(sorted_values) - 1, max(0, round(p / 100 * (len(sorted_values) - 1))))
    return sorted_values[k]


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    skip_ms = 1000.0
    if len(argv) == 4 and argv[2] == "--skip":
        skip_ms = float(argv[3]) * 1000
    try:
        with open(argv[1]) as f:
            times = [float(line) for line in f if line.strip()]
    except (OSError, ValueError) as e:
        sys.exit(f"frame_spread: cannot read {argv[1]}: {e}")
    times = [t for t in times if t >= skip_ms]
    gaps = sorted(b - a for a, b in zip(times, times[1:]))
    if not gaps:
        sys.exit("frame_spread: fewer than two frames after the skipped start")
    seconds = (times[-1] - times[0]) / 1000
    print(f"frames {len(times)} over {seconds:.1f} s ({len(times) / seconds:.1f} a second); interval ms: "
          f"p50 {percentile(gaps, 50):.2f}  p90 {percentile(gaps, 90):.2f}  "
          f"p99 {percentile(gaps, 99):.2f}  max {gaps[-1]:.2f}")


if __name__ == "__main__":
    main(sys.argv)
