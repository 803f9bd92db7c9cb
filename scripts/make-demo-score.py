#!/usr/bin/env python3
"""Draws the demo score and the application icon.

    scripts/make-demo-score.py [DATA-FOLDER]      (default: data/ beside this script)

Writes DATA-FOLDER/demo/SONATA.BMP and SONATA1.BMP .. SONATA4.BMP (five pages of piano music,
8-bit grey bitmaps of 1240 x 1754, an A4 page at 150 dpi) and DATA-FOLDER/folivant.png (64 x 64).
Page 2 carries a segno sign, page 4 a coda sign, so the Segno/Coda jumps have something to aim at.
Standard library only; the output is the same on every run.
"""
import math
import os
import random
import struct
import sys
import zlib

PAGE_W, PAGE_H = 1240, 1754
PAGES = 5
SP = 14                      # distance between two staff lines
STAFF_GAP = 122              # top line of the treble staff to the top line of the bass staff
SYSTEM_STEP = 262            # one grand staff to the next
LEFT, RIGHT = 110, 1130


class Canvas:
    """A grey page, 255 = paper. Everything drawn is ink, combined by keeping the darker value."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.pix = bytearray(b"\xff" * (w * h))

    def ink(self, x, y, coverage):
        if 0 <= x < self.w and 0 <= y < self.h and coverage > 0:
            v = int(round(255 * (1 - min(1.0, coverage))))
            i = y * self.w + x
            if v < self.pix[i]:
                self.pix[i] = v

    def rect(self, x0, y0, x1, y1):
        """Solid ink over [x0, x1) x [y0, y1)."""
        x0, x1 = max(0, int(x0)), min(self.w, int(x1))
        y0, y1 = max(0, int(y0)), min(self.h, int(y1))
        if x1 <= x0:
            return
        black = bytes(x1 - x0)
        for y in range(y0, y1):
            self.pix[y * self.w + x0:y * self.w + x1] = black

    def disc(self, cx, cy, r):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                self.ink(x, y, r + 0.5 - d)

    def stroke(self, points, r):
        """A pen of radius r (a number or a function of the position 0..1) along a polyline."""
        radius = r if callable(r) else (lambda t: r)
        lengths = [0.0]
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            lengths.append(lengths[-1] + math.hypot(x1 - x0, y1 - y0))
        total = lengths[-1] or 1.0
        for i, ((x0, y0), (x1, y1)) in enumerate(zip(points, points[1:])):
            seg = lengths[i + 1] - lengths[i]
            steps = max(1, int(seg / 0.6))
            for s in range(steps + 1):
                f = s / steps
                t = (lengths[i] + f * seg) / total
                self.disc(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, radius(t))

    def ellipse(self, cx, cy, rx, ry, angle=0.0, ring=0.0):
        """A filled ellipse turned by angle (radians); with ring > 0 only an outline that thick."""
        c, s = math.cos(angle), math.sin(angle)
        m = max(rx, ry) + 2
        for y in range(int(cy - m), int(cy + m) + 1):
            for x in range(int(cx - m), int(cx + m) + 1):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                u, v = dx * c + dy * s, -dx * s + dy * c
                q = math.sqrt((u / rx) ** 2 + (v / ry) ** 2)
                dist = (q - 1) * min(rx, ry)          # about the distance to the outline
                cov = 0.5 - dist
                if ring:
                    inner = (q - 1) * min(rx, ry) + ring   # distance inside the inner outline
                    cov = min(cov, inner + 0.5)
                self.ink(x, y, max(0.0, min(1.0, cov)))


def arc(cx, cy, rx, ry, a0, a1, n=24):
    """Points of an elliptic arc from angle a0 to a1 in degrees (0 = right, 90 = down)."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


# A stroke font on a 4 x 6 grid (y down). Each glyph is a list of polylines.
def _glyphs():
    g = {}
    g["A"] = [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]]
    g["C"] = [arc(2.2, 3, 2, 3, -50, -310)]
    g["D"] = [[(0, 0), (0, 6)], [(0, 0), (1.8, 0)] + arc(1.8, 3, 2.2, 3, -90, 90) + [(0, 6)]]
    g["E"] = [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]]
    g["F"] = [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]]
    g["G"] = [arc(2.2, 3, 2, 3, -50, -360) + [(4.2, 3), (2.4, 3)]]
    g["I"] = [[(2, 0), (2, 6)], [(1, 0), (3, 0)], [(1, 6), (3, 6)]]
    g["L"] = [[(0, 0), (0, 6), (4, 6)]]
    g["M"] = [[(0, 6), (0, 0), (2, 4), (4, 0), (4, 6)]]
    g["N"] = [[(0, 6), (0, 0), (4, 6), (4, 0)]]
    g["O"] = [arc(2, 3, 2, 3, 0, 360, 36)]
    g["R"] = [[(0, 6), (0, 0), (2.5, 0)] + arc(2.5, 1.5, 1.5, 1.5, -90, 90) + [(0, 3)], [(2, 3), (4, 6)]]
    g["S"] = [arc(2, 1.5, 1.8, 1.5, -20, -270) + arc(2, 4.5, 1.9, 1.5, -90, 160)]
    g["T"] = [[(0, 0), (4, 0)], [(2, 0), (2, 6)]]
    g["V"] = [[(0, 0), (2, 6), (4, 0)]]
    g["0"] = [arc(2, 3, 1.8, 3, 0, 360, 36)]
    g["1"] = [[(1, 1), (2.2, 0), (2.2, 6)], [(1, 6), (3.4, 6)]]
    g["2"] = [arc(2, 1.7, 1.8, 1.7, -160, 20) + [(0, 6), (4, 6)]]
    g["3"] = [arc(2, 1.5, 1.7, 1.5, -160, 90), arc(2, 4.4, 1.9, 1.6, -90, 160)]
    g["4"] = [[(3, 6), (3, 0), (0, 4.2), (4, 4.2)]]
    g["5"] = [[(3.8, 0), (0.4, 0), (0.2, 2.6)] + arc(2, 4, 2, 2, -130, 150)]
    g["-"] = [[(0.8, 3), (3.2, 3)]]
    g["."] = [[(2, 5.8), (2, 6)]]
    g[" "] = []
    g["p"] = [[(1, 2), (0, 8)], arc(2.2, 3.3, 1.6, 1.4, 0, 360, 24)]
    g["f"] = [arc(3.4, 1, 1, 1, 0, -170) + [(2.2, 1), (1, 7)] + arc(0.4, 7, 0.8, 0.8, 0, 150),
              [(0.8, 2.6), (3.6, 2.6)]]
    g["m"] = [[(0, 6), (0.6, 2)], arc(1.4, 3, 0.9, 1, -180, 0) + [(2, 6)],
              arc(3.1, 3, 0.9, 1, -180, 0) + [(3.4, 6)]]
    return g


GLYPHS = _glyphs()


def text(cv, s, x, y, height, pen, slant=0.0, align="left"):
    """Draws s with its cap height `height`, top edge at y."""
    k = height / 6.0
    advance = 5.2 * k
    width = advance * len(s) - 1.2 * k
    if align == "center":
        x -= width / 2
    elif align == "right":
        x -= width
    for i, ch in enumerate(s):
        for line in GLYPHS[ch]:
            pts = [(x + i * advance + (px + slant * (6 - py)) * k, y + py * k) for px, py in line]
            if len(pts) == 1:
                pts.append(pts[0])
            cv.stroke(pts, pen)


# --- Music ---------------------------------------------------------------------------------------

def staff_y(top, pos):
    """Height of staff position pos (0 = bottom line, 8 = top line) on a staff whose top is top."""
    return top + (8 - pos) * SP / 2


def draw_staff(cv, top, x0, x1):
    for k in range(5):
        cv.rect(x0, top + k * SP, x1, top + k * SP + 2)


def spline(points, n=8):
    """A Catmull-Rom curve through the points."""
    pts = [points[0]] + list(points) + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for k in range(n):
            t = k / n
            out.append(tuple(0.5 * (2 * p1[j] + (-p0[j] + p2[j]) * t +
                                    (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t * t +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t ** 3) for j in (0, 1)))
    out.append(points[-1])
    return out


def treble_clef(cv, x, top):
    # The spiral closes on the G line (top + 42), the loop stands above the staff and the
    # long stroke ends below it in a hook with a dot.
    path = [(4, 44), (8, 39), (2, 34), (-7, 39), (-11, 49), (-3, 58), (10, 57), (15, 46), (11, 33),
            (1, 21), (-6, 8), (-6, -8), (-1, -22), (5, -27), (8, -17), (4, -4), (0, 8), (1, 30),
            (4, 54), (5, 72), (1, 81), (-5, 80), (-8, 75)]
    pts = spline([(x + px, top + py) for px, py in path])

    def pen(t):
        return 1.3 + 1.9 * max(0.0, math.sin(math.pi * (t - 0.05) / 0.45)) if t < 0.5 else 1.5
    cv.stroke(pts, pen)
    cv.disc(x - 5, top + 75, 4.3)


def bass_clef(cv, x, top):
    f = staff_y(top, 6)
    cv.disc(x - 4, f + 1, 6)
    curve = arc(x + 6, f + 4, 12, 10, 190, 360, 16) + [(x + 17, f + 20), (x + 4, f + 34), (x - 10, f + 44)]
    cv.stroke(curve, lambda t: 1.5 + 2.6 * math.sin(math.pi * min(1.0, t * 1.3)))
    cv.disc(x + 28, f - 6, 2.8)
    cv.disc(x + 28, f + 8, 2.8)


def brace(cv, x, top, bottom):
    mid = (top + bottom) / 2
    up = [(x + 8 - 10 * math.sin(math.pi * t) ** 0.6 - (0 if t < 1 else 0), top + (mid - top) * t)
          for t in [i / 30 for i in range(31)]]
    down = [(x + 8 - 10 * math.sin(math.pi * t) ** 0.6, mid + (bottom - mid) * t)
            for t in [i / 30 for i in range(31)]]
    for half in (up, down):
        cv.stroke(half, lambda t: 0.8 + 2.6 * math.sin(math.pi * t))


def time_signature(cv, x, top):
    for t in (top, top + 2 * SP):
        text(cv, "4", x, t + 1, 2 * SP - 3, 2.6)


def note_head(cv, x, y, filled):
    if filled:
        cv.ellipse(x, y, 8.2, 6.0, -0.35)
    else:
        cv.ellipse(x, y, 8.6, 6.2, -0.35, ring=2.0)


def ledger_lines(cv, x, top, pos):
    for p in range(-2, pos - 1, -2):
        cv.rect(x - 13, staff_y(top, p), x + 13, staff_y(top, p) + 2)
    for p in range(10, pos + 1, 2):
        cv.rect(x - 13, staff_y(top, p), x + 13, staff_y(top, p) + 2)


def quarter_rest(cv, x, top):
    y = staff_y(top, 6)
    cv.stroke([(x - 3, y - 4), (x + 4, y + 6), (x - 3, y + 14), (x + 5, y + 24)], 2.2)
    cv.stroke(arc(x + 1, y + 28, 5, 4, -60, -250, 8), 2.0)


def draw_voice(cv, rng, top, x0, x1, low, high, patterns, chords):
    """One measure of one staff: notes with stems, beams for pairs of eighths, ledger lines."""
    rhythm = rng.choice(patterns)
    beat = 0.0
    pos = rng.randint(low + 2, high - 2)
    eighth = None                    # the first stem of an open pair of eighths
    for dur in rhythm:
        x = x0 + 20 + beat / 4.0 * (x1 - x0 - 34)
        beat += dur
        if dur == 1 and rng.random() < 0.08:
            quarter_rest(cv, x, top)
            continue
        pos = max(low, min(high, pos + rng.choice([-3, -2, -1, -1, 1, 1, 2, 3])))
        heads = [pos] + ([pos + 2] if chords and rng.random() < 0.4 and pos + 2 <= high else [])
        up = pos < 4 if eighth is None else eighth[2]   # a beamed pair shares its stem direction
        for p in heads:
            ledger_lines(cv, x, top, p)
            note_head(cv, x, staff_y(top, p), dur < 2)
        if dur >= 4:
            continue
        y_end = staff_y(top, (max(heads) + 7) if up else (min(heads) - 7))
        sx = x + 7.2 if up else x - 7.4
        y_head = staff_y(top, min(heads) if up else max(heads))
        cv.rect(sx - 1, min(y_head, y_end), sx + 1.2, max(y_head, y_end))
        if dur == 0.5:
            if eighth is None:
                eighth = (sx, y_end, up)
            else:
                ex, ey, _ = eighth
                # One beam at the height of the stem reaching further from the heads.
                yb = min(ey, y_end) if up else max(ey, y_end)
                cv.rect(ex - 1, min(ey, yb), ex + 1.2, max(ey, yb))
                cv.rect(sx - 1, min(y_end, yb), sx + 1.2, max(y_end, yb))
                for dy in range(6):
                    cv.rect(ex - 1, yb + (dy if up else -dy), sx + 1.2, yb + (dy if up else -dy) + 1)
                eighth = None
    if eighth is not None:
        ex, ey, eup = eighth
        cv.stroke([(ex, ey), (ex + 9, ey + (14 if eup else -14))], 1.8)


TREBLE_RHYTHMS = [[1, 1, 1, 1], [2, 1, 1], [0.5, 0.5, 1, 1, 1], [1, 0.5, 0.5, 2], [2, 2],
                  [0.5, 0.5, 0.5, 0.5, 1, 1], [1, 1, 2], [4]]
BASS_RHYTHMS = [[2, 2], [1, 1, 1, 1], [0.5] * 8, [4], [2, 1, 1]]


def slur(cv, x0, x1, y):
    pts = [(x0 + (x1 - x0) * t, y - 16 * math.sin(math.pi * t)) for t in [i / 30 for i in range(31)]]
    cv.stroke(pts, lambda t: 0.7 + 1.3 * math.sin(math.pi * t))


def segno(cv, x, y):
    """The segno sign, about 56 pixels high, centred on (x, y)."""
    s = arc(x + 2, y - 12, 11, 12, 10, -250, 18) + arc(x - 2, y + 12, 11, 12, -90, 160, 18)
    cv.stroke(s, lambda t: 1.5 + 2.5 * math.sin(math.pi * t))
    cv.stroke([(x - 20, y + 22), (x + 20, y - 22)], 1.6)
    cv.disc(x - 15, y + 4, 3.2)
    cv.disc(x + 15, y - 4, 3.2)


def coda(cv, x, y):
    """The coda sign: an oval crossed by two lines, about 52 pixels high."""
    cv.ellipse(x, y, 13, 18, 0, ring=4.0)
    cv.rect(x - 1.5, y - 26, x + 1.5, y + 26)
    cv.rect(x - 22, y - 1.5, x + 22, y + 1.5)


def draw_page(number, rng):
    cv = Canvas(PAGE_W, PAGE_H)
    systems = 5 if number == 1 else 6
    first_top = 330 if number == 1 else 150
    if number == 1:
        text(cv, "SONATA", PAGE_W / 2, 96, 62, 4.2, align="center")
        text(cv, "FOLIVANT DEMO", RIGHT, 210, 16, 1.5, align="right")
        text(cv, "I", PAGE_W / 2, 188, 20, 2.0, align="center")
        text(cv, "ALLEGRO MODERATO", LEFT, 262, 20, 2.3)
    # The system under a segno or coda sign moves down to make room for it.
    sign_system = {2: 1, 4: 2}.get(number)
    for s in range(systems):
        top = first_top + s * SYSTEM_STEP + (30 if sign_system is not None and s >= sign_system else 0)
        bass_top = top + STAFF_GAP
        x_start = LEFT + (40 if number == 1 and s == 0 else 0)
        draw_staff(cv, top, x_start, RIGHT)
        draw_staff(cv, bass_top, x_start, RIGHT)
        brace(cv, x_start - 22, top, bass_top + 4 * SP + 2)
        cv.rect(x_start, top, x_start + 2, bass_top + 4 * SP + 2)
        treble_clef(cv, x_start + 26, top)
        bass_clef(cv, x_start + 22, bass_top)
        x = x_start + 62
        if number == 1 and s == 0:
            time_signature(cv, x, top)
            time_signature(cv, x, bass_top)
            x += 34
        last = number == PAGES and s == systems - 1
        measure_w = (RIGHT - x) / 4.0
        for m in range(4):
            mx0, mx1 = x + m * measure_w, x + (m + 1) * measure_w
            draw_voice(cv, rng, top, mx0, mx1, -1, 9, TREBLE_RHYTHMS, False)
            draw_voice(cv, rng, bass_top, mx0, mx1, 2, 8, BASS_RHYTHMS, True)
            if rng.random() < 0.3 and not (s == sign_system and m == 0):
                slur(cv, mx0 + 20, mx1 - 18, top - 14)
            if not (last and m == 3):
                cv.rect(mx1 - 1, top, mx1 + 1, bass_top + 4 * SP + 2)
        if last:
            cv.rect(RIGHT - 12, top, RIGHT - 10, bass_top + 4 * SP + 2)
            cv.rect(RIGHT - 6, top, RIGHT, bass_top + 4 * SP + 2)
        dyn = rng.choice(["p", "mf", "f", ""])
        if dyn:
            text(cv, dyn, x + 30, top + 4 * SP + 30, 12, 1.7, slant=0.25)
        if number == 2 and s == sign_system:
            segno(cv, x + 40, top - 48)
        if number == 3 and s == systems - 1:
            text(cv, "D.S. AL CODA", RIGHT, top - 44, 16, 1.8, align="right")
        if number == 4 and s == sign_system:
            coda(cv, x + 30, top - 48)
            text(cv, "CODA", x + 60, top - 58, 18, 2.0)
    text(cv, "- %d -" % number, PAGE_W / 2, PAGE_H - 70, 18, 1.8, align="center")
    return cv


def write_bmp8(path, cv):
    """An 8-bit bitmap with a grey palette, rows bottom first."""
    row = (cv.w + 3) & ~3
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    size = offset + row * cv.h
    ppm = 5906  # 150 dpi
    header = struct.pack("<2sIHHI", b"BM", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 8, 0, row * cv.h, ppm, ppm, 256, 0)
    pad = bytes(row - cv.w)
    with open(path, "wb") as f:
        f.write(header + info + palette)
        for y in range(cv.h - 1, -1, -1):
            f.write(cv.pix[y * cv.w:(y + 1) * cv.w])
            f.write(pad)


# --- Icon ----------------------------------------------------------------------------------------

def write_png_rgba(path, w, h, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def fill_polygon(cv, pts):
    """Solid ink inside a convex or simple polygon (even-odd rule, pixel centres)."""
    ys = [p[1] for p in pts]
    for y in range(max(0, int(min(ys))), min(cv.h, int(max(ys)) + 1)):
        yc = y + 0.5
        xs = []
        for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
            if (y0 <= yc < y1) or (y1 <= yc < y0):
                xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            cv.rect(round(a), y, round(b), y + 1)


def draw_icon(path):
    S = 4                                  # drawn four times larger, then averaged down
    n = 64 * S
    page = [(12, 4), (44, 4), (54, 14), (54, 60), (12, 60)]
    page = [(x * S, y * S) for x, y in page]
    shape, border, ink, accent = Canvas(n, n), Canvas(n, n), Canvas(n, n), Canvas(n, n)
    # A slight shadow under the page.
    fill_polygon(shape, [(x + 2 * S, y + 2 * S) for x, y in page])
    shadow = shape.pix
    shape = Canvas(n, n)
    fill_polygon(shape, page)
    border.stroke(page + [page[0]], 1.2 * S)
    border.stroke([(44 * S, 4 * S), (44 * S, 14 * S), (54 * S, 14 * S)], 1.0 * S)
    for k in range(5):
        y = (22 + k * 5) * S
        ink.rect(17 * S, y, 49 * S, y + int(0.9 * S))
    # A note: an eighth with its flag, across the staff.
    accent.ellipse(28 * S, 43 * S, 5.2 * S, 3.8 * S, -0.4)
    accent.rect(32.2 * S, 16 * S, 33.6 * S, 43 * S)
    accent.stroke([(33 * S, 16 * S), (37 * S, 21 * S), (41 * S, 24 * S), (40 * S, 31 * S)],
                  lambda t: (1.6 - 0.9 * t) * S)
    out = bytearray(64 * 64 * 4)

    def avg(pix, X, Y):
        total = 0
        for y in range(Y * S, Y * S + S):
            total += sum(255 - v for v in pix[y * n + X * S:y * n + X * S + S])
        return total / (255.0 * S * S)

    for Y in range(64):
        for X in range(64):
            a_shadow = avg(shadow, X, Y) * 0.35
            a_page = avg(shape.pix, X, Y)
            layers = [((250, 250, 246), a_page), ((120, 120, 130), avg(ink.pix, X, Y)),
                      ((40, 40, 60), avg(border.pix, X, Y)), ((150, 20, 30), avg(accent.pix, X, Y))]
            r = g = b = 0.0
            a = a_shadow
            for (cr, cg, cb), ca in layers:
                # "over" compositing with premultiplied colour
                r, g, b = cr * ca + r * (1 - ca), cg * ca + g * (1 - ca), cb * ca + b * (1 - ca)
                a = ca + a * (1 - ca)
            i = (Y * 64 + X) * 4
            if a > 0:
                out[i:i + 4] = bytes((int(min(255, r / a)), int(min(255, g / a)), int(min(255, b / a)),
                                      int(round(a * 255))))
    write_png_rgba(path, 64, 64, out)


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    demo = os.path.join(data, "demo")
    os.makedirs(demo, exist_ok=True)
    rng = random.Random(1782)
    for number in range(1, PAGES + 1):
        name = "SONATA.BMP" if number == 1 else "SONATA%d.BMP" % (number - 1)
        write_bmp8(os.path.join(demo, name), draw_page(number, rng))
        print("wrote", os.path.join(demo, name))
    draw_icon(os.path.join(data, "folivant.png"))
    print("wrote", os.path.join(data, "folivant.png"))


if __name__ == "__main__":
    main()
