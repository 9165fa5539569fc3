#!/usr/bin/env python3
"""Draws chosen 1-bit lines of a VCD file over a time window as an SVG timing diagram.

    vcd-to-svg.py board.vcd --lines pa0,pa6,pb0,pb6 --from 0 --to 12us -o echo.svg

Times take ns, us, ms or s (a bare number is in the file's own time units).
"""
import argparse
import math
import re
import sys

UNITS = {"fs": 1e-15, "ps": 1e-12, "ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def parse_vcd(path, wanted):
    """Returns (seconds per time unit, {name: [(time, level), ...]}) for the wanted wires."""
    with open(path, encoding="ascii", errors="replace") as f:
        text = f.read()
    header, sep, body = text.partition("$enddefinitions")
    if not sep:
        raise ValueError(f"{path}: no $enddefinitions: not a VCD file")
    scale = re.search(r"\$timescale\s+(\d+)\s*(fs|ps|ns|us|ms|s)\s+\$end", header)
    if not scale:
        raise ValueError(f"{path}: no $timescale")
    unit = int(scale.group(1)) * UNITS[scale.group(2)]
    ids = {}
    for width, ident, name in re.findall(r"\$var\s+\w+\s+(\d+)\s+(\S+)\s+(\S+)", header):
        if name in wanted:
            if width != "1":
                raise ValueError(f"{path}: {name} is {width} bits wide; only 1-bit wires are drawn")
            ids[ident] = name
    missing = [n for n in wanted if n not in ids.values()]
    if missing:
        raise ValueError(f"{path}: no wire named {', '.join(missing)}")
    changes = {name: [] for name in wanted}
    time = 0
    for token in body.split()[1:]:  # the first is the $end of $enddefinitions
        if token[0] == "#":
            time = int(token[1:])
        elif token[0] in "01xzXZ" and token[1:] in ids:
            changes[ids[token[1:]]].append((time, token[0] == "1"))
    return unit, changes


def to_units(text, unit):
    match = re.fullmatch(r"(\d+(?:\.\d+)?)(fs|ps|ns|us|ms|s)?", text)
    if not match:
        raise ValueError(f"time '{text}' is not a number with an optional unit (ns, us, ms, s)")
    value = float(match.group(1))
    return value if match.group(2) is None else value * UNITS[match.group(2)] / unit


def level_at(changes, time):
    level = None
    for at, value in changes:
        if at > time:
            break
        level = value
    return level


def nice_step(span):
    """A round tick spacing, 1, 2 or 5 times a power of ten, giving 5 to 12 ticks."""
    power = math.floor(math.log10(span)) - 1
    for exponent in (power, power + 1):
        for factor in (1, 2, 5):
            step = factor * 10.0 ** exponent
            if span / step <= 12:
                return step
    return 10.0 ** (power + 2)


def format_time(seconds):
    for name, size in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9)):
        if abs(seconds) >= size or name == "ns":
            return f"{seconds / size:g} {name}"
    return f"{seconds:g} s"


def draw(unit, changes, names, start, end, title):
    label_w, row_h, wave_h, plot_w, top = 70, 28, 16, 900, 40 if title else 20
    width = label_w + plot_w + 20
    height = top + row_h * len(names) + 40

    def x(t):
        return label_w + (t - start) / (end - start) * plot_w

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="monospace" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>']
    if title:
        out.append(f'<text x="{label_w}" y="20" font-size="14">{title}</text>')
    step = nice_step((end - start) * unit) / unit
    axis_y = top + row_h * len(names) + 5
    # Each tick a whole number of steps, so no error builds up along the axis.
    for k in range(math.ceil(start / step - 1e-9), math.floor(end / step + 1e-9) + 1):
        tick = k * step
        out.append(f'<line x1="{x(tick):.1f}" y1="{top - 5}" x2="{x(tick):.1f}" y2="{axis_y}" stroke="#ddd"/>')
        out.append(f'<text x="{x(tick):.1f}" y="{axis_y + 15}" text-anchor="middle">'
                   f'{format_time(round(tick * unit, 15))}</text>')
    for row, name in enumerate(names):
        base = top + row * row_h + wave_h + 4
        out.append(f'<text x="5" y="{base - 3}">{name}</text>')
        points = []
        level = level_at(changes[name], start)
        t = start
        for at, value in changes[name] + [(end, None)]:
            if at <= start:
                continue
            at = min(at, end)
            if level is not None:
                y = base - (wave_h if level else 0)
                points += [(x(t), y), (x(at), y)]
            if value is None or at >= end:
                break
            t, level = at, value
        if points:
            path = " ".join(f"{px:.1f},{py:.1f}" for px, py in points)
            out.append(f'<polyline points="{path}" fill="none" stroke="#1060c0" stroke-width="1.5"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("vcd")
    parser.add_argument("--lines", required=True, help="comma-separated wire names, top to bottom")
    parser.add_argument("--from", dest="start", default="0", help="window start (default 0)")
    parser.add_argument("--to", dest="end", help="window end (default: the last time in the file)")
    parser.add_argument("--title", default="")
    parser.add_argument("-o", "--output", default="-", help="SVG file (default standard output)")
    args = parser.parse_args()
    names = [n for n in args.lines.split(",") if n]
    try:
        unit, changes = parse_vcd(args.vcd, names)
        start = to_units(args.start, unit)
        last = max((c[-1][0] for c in changes.values() if c), default=0)
        end = to_units(args.end, unit) if args.end else last
        if end <= start:
            raise ValueError("the window is empty: --to must come after --from")
        svg = draw(unit, changes, names, start, end, args.title)
        if args.output == "-":
            sys.stdout.write(svg)
        else:
            with open(args.output, "w", encoding="ascii") as f:
                f.write(svg)
    except (OSError, ValueError) as error:
        print(f"vcd-to-svg: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
