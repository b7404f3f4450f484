#!/usr/bin/env python3
"""Writes the SVG sources of the plug-in's PNG artwork into this folder.

Every picture is one SVG whose user units are the 1x pixels; the renderer
draws it at zoom 1 for the normal file and at zoom 2 for the @2x file, so
both are the same drawing. Only the standard library is used, and the
output depends on nothing but this file.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Palette (the editor background is #0C353E).
LIGHT_BLUE = "#7FB9D0"
CYAN = "#80D3E8"
RED = "#FF314E"
STEEL = "#406676"
RING = "#164550"
DIM_SYMBOL = "#23505E"


def fmt(v):
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def svg(size, body, defs=""):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}">\n'
        + (f"<defs>\n{defs}</defs>\n" if defs else "")
        + body
        + "</svg>\n"
    )


# JUCE's default rotary range, clockwise from 12 o'clock.
START = 1.2 * math.pi
END = 2.8 * math.pi


def polar(cx, cy, r, angle):
    """Point at radius r and angle (radians clockwise from 12 o'clock)."""
    return cx + r * math.sin(angle), cy - r * math.cos(angle)


# --------------------------------------------------------------------------
# Knob backgrounds: a shaded track ring with a transparent centre and corners.
# The look-and-feels stroke their 4-pixel value arcs inside the ring.

def knob_background(size, inner, outer):
    c = size / 2
    mid = (inner + outer) / 2
    width = outer - inner
    defs = (
        f'<linearGradient id="ringShade" x1="0" y1="0" x2="0" y2="1">\n'
        f'  <stop offset="0" stop-color="#194B57"/>\n'
        f'  <stop offset="0.5" stop-color="{RING}"/>\n'
        f'  <stop offset="1" stop-color="#123F49"/>\n'
        f"</linearGradient>\n"
        f'<linearGradient id="rimLight" x1="0" y1="0" x2="0" y2="1">\n'
        f'  <stop offset="0" stop-color="#4F7F8C" stop-opacity="0.55"/>\n'
        f'  <stop offset="0.55" stop-color="#4F7F8C" stop-opacity="0"/>\n'
        f"</linearGradient>\n"
        f'<linearGradient id="innerShadow" x1="0" y1="0" x2="0" y2="1">\n'
        f'  <stop offset="0" stop-color="#000000" stop-opacity="0.55"/>\n'
        f'  <stop offset="1" stop-color="#000000" stop-opacity="0.15"/>\n'
        f"</linearGradient>\n"
        f'<radialGradient id="dropShadow" cx="{fmt(c)}" cy="{fmt(c + 0.8)}" r="{fmt(outer + 2.2)}" '
        f'gradientUnits="userSpaceOnUse">\n'
        f'  <stop offset="{fmt(inner / (outer + 2.2))}" stop-color="#000000" stop-opacity="0"/>\n'
        f'  <stop offset="{fmt((inner + 1) / (outer + 2.2))}" stop-color="#000000" stop-opacity="0.35"/>\n'
        f'  <stop offset="{fmt((outer - 1) / (outer + 2.2))}" stop-color="#000000" stop-opacity="0.35"/>\n'
        f'  <stop offset="1" stop-color="#000000" stop-opacity="0"/>\n'
        f"</radialGradient>\n"
    )
    body = (
        # soft shadow just outside the ring, fading out well before the corners
        f'<circle cx="{fmt(c)}" cy="{fmt(c + 0.8)}" r="{fmt(outer + 2.2)}" fill="url(#dropShadow)"/>\n'
        # the ring itself
        f'<circle cx="{fmt(c)}" cy="{fmt(c)}" r="{fmt(mid)}" fill="none" '
        f'stroke="url(#ringShade)" stroke-width="{fmt(width)}"/>\n'
        # recessed look: dark inner edge of the groove, light top edge outside
        f'<circle cx="{fmt(c)}" cy="{fmt(c)}" r="{fmt(outer - 0.5)}" fill="none" '
        f'stroke="url(#rimLight)" stroke-width="1"/>\n'
        f'<circle cx="{fmt(c)}" cy="{fmt(c)}" r="{fmt(inner + 0.5)}" fill="none" '
        f'stroke="url(#innerShadow)" stroke-width="1"/>\n'
    )
    # the two ends of the range, just outside the ring
    for a in (START, END):
        x0, y0 = polar(c, c, outer + 1.3, a)
        x1, y1 = polar(c, c, outer + 3.6, a)
        body += (
            f'<line x1="{fmt(x0)}" y1="{fmt(y0)}" x2="{fmt(x1)}" y2="{fmt(y1)}" '
            f'stroke="{STEEL}" stroke-width="1.2" stroke-linecap="round"/>\n'
        )
    return svg(size, body, defs)


# --------------------------------------------------------------------------
# Main drive knob face, 240 x 240. The value arc runs at radius 81..85 and
# the modulation arc at 48..50 around (120, 120); the face leaves grooves
# there. The knob does not turn: only the arcs and the dot move.

def ticks(c):
    out = []
    n = 10
    for i in range(n + 1):
        a = START + (END - START) * i / n
        major = i in (0, n // 2, n)
        r0 = 92.0
        r1 = 99.5 if major else 96.5
        x0, y0 = polar(c, c, r0, a)
        x1, y1 = polar(c, c, r1, a)
        out.append(
            f'<line x1="{fmt(x0)}" y1="{fmt(y0)}" x2="{fmt(x1)}" y2="{fmt(y1)}" '
            f'stroke="{STEEL}" stroke-width="{1.6 if major else 1.1}" stroke-linecap="round"/>\n'
        )
    # fine ticks between the numbered ones
    for i in range(4 * n + 1):
        if i % 4 == 0:
            continue
        a = START + (END - START) * i / (4 * n)
        x0, y0 = polar(c, c, 92.0, a)
        x1, y1 = polar(c, c, 94.0, a)
        out.append(
            f'<line x1="{fmt(x0)}" y1="{fmt(y0)}" x2="{fmt(x1)}" y2="{fmt(y1)}" '
            f'stroke="{STEEL}" stroke-opacity="0.55" stroke-width="0.8" stroke-linecap="round"/>\n'
        )
    return "".join(out)


def emblem_path(c):
    """A sine wave bent into soft clipping: what the drive does to a signal."""
    pts = []
    n = 48
    for i in range(n + 1):
        t = i / n
        x = c - 19 + 38 * t
        s = math.sin(2 * math.pi * t)
        y = c - 11.5 * math.tanh(2.2 * s) / math.tanh(2.2)
        pts.append(f"{fmt(x)},{fmt(y)}")
    return "M" + " L".join(pts)


def main_knob(variant):
    c = 120
    emblem_colour = {"plain": LIGHT_BLUE, "x2": RED, "bypass": LIGHT_BLUE}[variant]
    emblem_opacity = {"plain": 1.0, "x2": 1.0, "bypass": 0.32}[variant]
    defs = (
        '<filter id="blur6" x="-50%" y="-50%" width="200%" height="200%">'
        '<feGaussianBlur stdDeviation="6"/></filter>\n'
        '<filter id="blur3" x="-50%" y="-50%" width="200%" height="200%">'
        '<feGaussianBlur stdDeviation="3"/></filter>\n'
        '<filter id="blur1" x="-50%" y="-50%" width="200%" height="200%">'
        '<feGaussianBlur stdDeviation="1.2"/></filter>\n'
        # groove of the value arc
        '<radialGradient id="groove" cx="120" cy="120" r="88" gradientUnits="userSpaceOnUse">\n'
        '  <stop offset="0.88" stop-color="#051C22"/>\n'
        '  <stop offset="0.95" stop-color="#0A2B33"/>\n'
        '  <stop offset="1" stop-color="#0E3740"/>\n'
        "</radialGradient>\n"
        # rim: lit from the top left
        '<linearGradient id="rim" x1="0.2" y1="0.05" x2="0.8" y2="0.95">\n'
        '  <stop offset="0" stop-color="#3F7683"/>\n'
        '  <stop offset="0.45" stop-color="#1B4A55"/>\n'
        '  <stop offset="1" stop-color="#06222A"/>\n'
        "</linearGradient>\n"
        '<linearGradient id="rimEdge" x1="0.2" y1="0.05" x2="0.8" y2="0.95">\n'
        '  <stop offset="0" stop-color="#7FB3C0" stop-opacity="0.9"/>\n'
        '  <stop offset="0.5" stop-color="#3E6E7A" stop-opacity="0.3"/>\n'
        '  <stop offset="1" stop-color="#000000" stop-opacity="0.4"/>\n'
        "</linearGradient>\n"
        # face: a slightly domed disc
        '<radialGradient id="face" cx="0.42" cy="0.36" r="0.75">\n'
        '  <stop offset="0" stop-color="#1C4E5A"/>\n'
        '  <stop offset="0.6" stop-color="#123F49"/>\n'
        '  <stop offset="1" stop-color="#0B323B"/>\n'
        "</radialGradient>\n"
        '<linearGradient id="faceEdge" x1="0.2" y1="0.05" x2="0.8" y2="0.95">\n'
        '  <stop offset="0" stop-color="#000000" stop-opacity="0.55"/>\n'
        '  <stop offset="1" stop-color="#5E93A0" stop-opacity="0.45"/>\n'
        "</linearGradient>\n"
        '<linearGradient id="modGroove" x1="0.2" y1="0.05" x2="0.8" y2="0.95">\n'
        '  <stop offset="0" stop-color="#041A20" stop-opacity="0.85"/>\n'
        '  <stop offset="1" stop-color="#0A2A32" stop-opacity="0.6"/>\n'
        "</linearGradient>\n"
        '<radialGradient id="sheen" cx="0.35" cy="0.22" r="0.55">\n'
        '  <stop offset="0" stop-color="#FFFFFF" stop-opacity="0.10"/>\n'
        '  <stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/>\n'
        "</radialGradient>\n"
    )
    body = []
    body.append(ticks(c))
    # groove of the value arc, recessed into the panel
    body.append(f'<circle cx="{c}" cy="{c}" r="87.5" fill="url(#groove)"/>\n')
    body.append(
        f'<circle cx="{c}" cy="{c}" r="87.3" fill="none" stroke="#2C5A66" '
        'stroke-opacity="0.6" stroke-width="0.6"/>\n'
    )
    if variant == "x2":
        # red glow around the disc, between the rim and the arc groove
        body.append(
            f'<circle cx="{c}" cy="{c}" r="75" fill="none" stroke="{RED}" stroke-width="7" '
            'stroke-opacity="0.85" filter="url(#blur3)"/>\n'
        )
        body.append(
            f'<circle cx="{c}" cy="{c}" r="77" fill="none" stroke="{RED}" stroke-width="4" '
            'stroke-opacity="0.55" filter="url(#blur6)"/>\n'
        )
    # drop shadow of the knob body
    body.append(
        f'<circle cx="{c}" cy="{c + 4}" r="74" fill="#000000" fill-opacity="0.6" filter="url(#blur3)"/>\n'
    )
    # body with its bevelled rim
    body.append(f'<circle cx="{c}" cy="{c}" r="74" fill="url(#rim)"/>\n')
    body.append(
        f'<circle cx="{c}" cy="{c}" r="73.4" fill="none" stroke="url(#rimEdge)" stroke-width="1.2"/>\n'
    )
    # knurled skirt: fine radial grooves on the rim
    knurl = []
    for i in range(120):
        a = 2 * math.pi * i / 120
        x0, y0 = polar(c, c, 67.5, a)
        x1, y1 = polar(c, c, 72.5, a)
        knurl.append(f"M{fmt(x0)},{fmt(y0)} L{fmt(x1)},{fmt(y1)}")
    body.append(
        f'<path d="{" ".join(knurl)}" stroke="#000000" stroke-opacity="0.28" stroke-width="0.9"/>\n'
    )
    # face
    body.append(f'<circle cx="{c}" cy="{c}" r="66" fill="url(#face)"/>\n')
    body.append(
        f'<circle cx="{c}" cy="{c}" r="65.6" fill="none" stroke="url(#faceEdge)" stroke-width="1.2"/>\n'
    )
    # machined concentric texture
    for r in range(8, 64, 3):
        body.append(
            f'<circle cx="{c}" cy="{c}" r="{r}" fill="none" stroke="#FFFFFF" '
            'stroke-opacity="0.018" stroke-width="1"/>\n'
        )
    body.append(f'<circle cx="{c}" cy="{c}" r="66" fill="url(#sheen)"/>\n')
    # groove for the modulation arc (radius 48..50)
    body.append(
        f'<circle cx="{c}" cy="{c}" r="49" fill="none" stroke="url(#modGroove)" stroke-width="4"/>\n'
    )
    body.append(
        f'<circle cx="{c}" cy="{c}" r="51.3" fill="none" stroke="#5E93A0" '
        'stroke-opacity="0.18" stroke-width="0.7"/>\n'
    )
    # emblem
    wave = emblem_path(c)
    if variant != "bypass":
        body.append(
            f'<path d="{wave}" fill="none" stroke="{emblem_colour}" stroke-width="5" '
            'stroke-opacity="0.45" stroke-linecap="round" stroke-linejoin="round" filter="url(#blur3)"/>\n'
        )
    body.append(
        f'<circle cx="{c}" cy="{c}" r="24" fill="none" stroke="{emblem_colour}" '
        f'stroke-opacity="{fmt(0.55 * emblem_opacity)}" stroke-width="1.4"/>\n'
    )
    body.append(
        f'<path d="{wave}" fill="none" stroke="{emblem_colour}" stroke-opacity="{fmt(emblem_opacity)}" '
        'stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>\n'
    )
    return svg(240, "".join(body), defs)


# --------------------------------------------------------------------------
# Drive-model symbols. Active and inactive are the same drawing in two
# colours; the editor draws the lit one over the unlit one.

def transistor(colour, lit):
    # An NPN transistor in its circle, leads leaving at the left, top and bottom.
    return svg(25, symbol(transistor_parts, colour, lit))


def symbol(parts, colour, lit):
    # Lit symbols get a soft halo: the same strokes, wider and faint, underneath.
    # (A blur filter would not scale identically between 1x and 2x.)
    body = ""
    if lit:
        body += f'<g opacity="0.22">\n{parts(colour, 1.8)}</g>\n'
    return body + parts(colour, 0.0)


def transistor_parts(colour, extra):
    def w(v):
        return fmt(v + extra)
    return (
        f'<circle cx="12.5" cy="12.5" r="10.6" fill="none" stroke="{colour}" stroke-width="{w(1.3)}"/>\n'
        f'<path d="M4.2,12.5 H10" fill="none" stroke="{colour}" stroke-width="{w(1.4)}" stroke-linecap="round"/>\n'
        f'<path d="M10,7.6 V17.4" fill="none" stroke="{colour}" stroke-width="{w(2)}" stroke-linecap="round"/>\n'
        f'<path d="M10.4,10.6 L15.6,7.3 V3.2" fill="none" stroke="{colour}" stroke-width="{w(1.4)}" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
        f'<path d="M10.4,14.4 L15.6,17.7 V21.8" fill="none" stroke="{colour}" stroke-width="{w(1.4)}" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
        f'<path d="M15.9,17.9 L11.9,17.6 L14.1,14.7 Z" fill="{colour}" stroke="{colour}" '
        f'stroke-width="{w(0)}" stroke-linejoin="round"/>\n'
    )


def tube(colour, lit):
    # A triode: anode at the top, dashed grid, cathode over the heater.
    return svg(26, symbol(tube_parts, colour, lit))


def tube_parts(colour, extra):
    def w(v):
        return fmt(v + extra)
    return (
        f'<circle cx="13" cy="13" r="11.4" fill="none" stroke="{colour}" stroke-width="{w(1.3)}"/>\n'
        f'<path d="M13,1.8 V7.2 M8.6,7.4 H17.4" fill="none" stroke="{colour}" stroke-width="{w(1.5)}" '
        'stroke-linecap="round"/>\n'
        f'<path d="M7.6,12.6 H18.4" fill="none" stroke="{colour}" stroke-width="{w(1.3)}" '
        'stroke-dasharray="2 1.6" stroke-linecap="butt"/>\n'
        f'<path d="M1.8,12.6 H6.4" fill="none" stroke="{colour}" stroke-width="{w(1.3)}" stroke-linecap="round"/>\n'
        f'<path d="M8.8,23.4 V17.2 H17.2" fill="none" stroke="{colour}" stroke-width="{w(1.5)}" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
        f'<path d="M12.2,24.3 V22 L14.7,19.9 L17.2,22 V23.3" fill="none" stroke="{colour}" stroke-width="{w(1.1)}" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
    )


def switch_handle():
    defs = (
        '<radialGradient id="ball" cx="0.38" cy="0.32" r="0.7">\n'
        '  <stop offset="0" stop-color="#4A8391"/>\n'
        '  <stop offset="0.45" stop-color="#1D4F5B"/>\n'
        '  <stop offset="1" stop-color="#082830"/>\n'
        "</radialGradient>\n"
        '<filter id="soft" x="-50%" y="-50%" width="200%" height="200%">'
        '<feGaussianBlur stdDeviation="0.9"/></filter>\n'
    )
    body = (
        '<circle cx="12.5" cy="13.4" r="10.6" fill="#000000" fill-opacity="0.45" filter="url(#soft)"/>\n'
        '<circle cx="12.5" cy="12.5" r="10.5" fill="url(#ball)"/>\n'
        '<circle cx="12.5" cy="12.5" r="10.1" fill="none" stroke="#7FB3C0" stroke-opacity="0.25" '
        'stroke-width="0.6"/>\n'
        '<ellipse cx="9.6" cy="8.4" rx="3.6" ry="2.3" fill="#FFFFFF" fill-opacity="0.16"/>\n'
    )
    return svg(25, body, defs)


PICTURES = {
    "switchHandle": switch_handle(),
    "transistorActive": transistor(LIGHT_BLUE, True),
    "transistorInactive": transistor(DIM_SYMBOL, False),
    "tubeActive": tube(LIGHT_BLUE, True),
    "tubeInactive": tube(DIM_SYMBOL, False),
    "mainKnob": main_knob("plain"),
    "mainKnobX2": main_knob("x2"),
    "mainKnobDriveBypass": main_knob("bypass"),
    # 44-pixel knobs: value arcs between radius 12.7 and 17.5
    "knobBackgroundSmall": knob_background(44, 11.9, 18.4),
    # 60-pixel knobs: value arcs between radius 19.3 and 24.2
    "knobBackground": knob_background(60, 18.4, 25.2),
}


def main():
    for name, text in PICTURES.items():
        with open(os.path.join(HERE, name + ".svg"), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
