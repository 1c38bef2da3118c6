"""The cast's images: a colour palette, its detail mask, the eye atlas, the mouths and the sky.

Texture coordinates follow glTF (u to the right, v down from the image's top row). The eye
atlas is laid out in the engine's texture space instead (v up from the bottom row), because its
regions are reached by material offsets added in that space; eye_uv() converts.
"""
import math

from pngio import write_png

# --- palette --------------------------------------------------------------------------------
# Each colour is an 8 x 8 swatch of a 128 x 128 image; a part's vertices all sample the centre
# of one swatch. sRGB values.
PALETTE_SIZE = 128
SWATCH = 8
COLUMNS = PALETTE_SIZE // SWATCH

COLORS = [
    # bear
    ("bear_fur", (0.58, 0.36, 0.19)), ("bear_light", (0.90, 0.72, 0.50)), ("bear_dark", (0.33, 0.19, 0.10)),
    ("bear_inner_ear", (0.80, 0.56, 0.42)),
    # fox
    ("fox_orange", (0.95, 0.47, 0.13)), ("fox_white", (0.98, 0.95, 0.90)), ("fox_dark", (0.26, 0.16, 0.12)),
    ("fox_inner_ear", (0.35, 0.20, 0.15)),
    # raccoon
    ("raccoon_grey", (0.58, 0.58, 0.61)), ("raccoon_light", (0.86, 0.85, 0.83)), ("raccoon_mask", (0.13, 0.13, 0.15)),
    ("raccoon_ring", (0.24, 0.24, 0.27)), ("raccoon_paw", (0.30, 0.27, 0.27)),
    # rabbit
    ("rabbit_white", (0.95, 0.94, 0.92)), ("rabbit_grey", (0.80, 0.79, 0.78)), ("rabbit_pink", (0.97, 0.66, 0.72)),
    # red bird
    ("bird_red", (0.88, 0.11, 0.11)), ("bird_dark_red", (0.64, 0.06, 0.07)), ("bird_breast", (0.97, 0.42, 0.28)),
    ("beak_orange", (1.00, 0.62, 0.12)), ("bird_leg", (0.45, 0.30, 0.22)),
    # skunk
    ("skunk_black", (0.15, 0.14, 0.17)), ("skunk_white", (0.97, 0.97, 0.95)), ("skunk_pink", (0.95, 0.62, 0.68)),
    # shared
    ("nose_black", (0.10, 0.08, 0.08)),
    # honey pot
    ("pot_gold", (0.93, 0.64, 0.17)), ("pot_dark", (0.74, 0.44, 0.12)), ("honey", (1.00, 0.80, 0.22)),
    ("pot_label", (0.99, 0.93, 0.76)),
    # drum
    ("drum_blue", (0.22, 0.45, 0.80)), ("drum_head", (0.96, 0.91, 0.80)), ("drum_rim", (0.95, 0.72, 0.25)),
    # tree and bush
    ("trunk", (0.47, 0.31, 0.18)), ("trunk_dark", (0.36, 0.23, 0.13)),
    ("leaf_a", (0.31, 0.62, 0.22)), ("leaf_b", (0.40, 0.70, 0.26)), ("leaf_c", (0.24, 0.52, 0.18)),
    ("blossom", (1.00, 0.86, 0.90)),
    ("bush_a", (0.27, 0.58, 0.25)), ("bush_b", (0.35, 0.65, 0.29)), ("bush_c", (0.21, 0.49, 0.21)),
    ("backdrop_a", (0.22, 0.47, 0.22)), ("backdrop_b", (0.28, 0.54, 0.25)),
    # ground
    ("meadow", (0.45, 0.68, 0.28)), ("path", (0.80, 0.68, 0.47)), ("flower_yellow", (1.00, 0.86, 0.30)),
    ("flower_white", (0.99, 0.98, 0.94)),
    # navigation arrow
    ("white", (1.0, 1.0, 1.0)),
]
INDEX = {name: i for i, (name, _) in enumerate(COLORS)}
DETAIL = {"blossom"}  # swatches the tree's detail colour tints


def swatch_uv(name):
    i = INDEX[name]
    return ((i % COLUMNS + 0.5) / COLUMNS, (i // COLUMNS + 0.5) / COLUMNS)


def _byte(c):
    return max(0, min(255, int(round(c * 255))))


def write_palette(path, mask_path):
    rows, mask_rows = [], []
    for y in range(PALETTE_SIZE):
        row, mrow = bytearray(), bytearray()
        for x in range(PALETTE_SIZE):
            i = (y // SWATCH) * COLUMNS + x // SWATCH
            name, color = COLORS[i] if i < len(COLORS) else ("", (1.0, 0.0, 1.0))
            row += bytes((_byte(color[0]), _byte(color[1]), _byte(color[2])))
            mrow.append(255 if name in DETAIL else 0)
        rows.append(row)
        mask_rows.append(mrow)
    write_png(path, PALETTE_SIZE, PALETTE_SIZE, rows, channels=3)
    write_png(mask_path, PALETTE_SIZE, PALETTE_SIZE, mask_rows, channels=1)


# --- eye atlas --------------------------------------------------------------------------------
# 512 x 512. Two pairs of columns (u 0..0.25 and 0.25..0.5 for the left eye, the same + 0.5 for
# the right one) and six rows 0.16 high from v = 0.02, in the engine's texture space. An eye's
# mesh samples a window WINDOW_W x WINDOW_H around the centre of cell (0, 0); an expression's
# offset moves that window to another cell: (0.25 * column, 0.16 * row). The margin around the
# window is what the eyes may move (about +-0.035 across, +-0.03 up and down) without showing the
# next cell.
ATLAS_SIZE = 512
CELL_W, CELL_H, ROW0 = 0.25, 0.16, 0.02
WINDOW_W, WINDOW_H = 0.18, 0.10
# The bear's iris material is shifted by (0, -0.21) while alive and (0, -0.05) when collapsed
# (the bear's own offsets); its eye mesh samples 0.21 higher, so alive it sees the same cells.
BEAR_IRIS_OFFSET = 0.21


def cell_offset(column, row):
    return (CELL_W * column, CELL_H * row)


def window_centre(right_eye, v_shift=0.0):
    return (CELL_W / 2 + (0.5 if right_eye else 0.0), ROW0 + CELL_H / 2 + v_shift)


def eye_uv(right_eye, ex, ey, v_shift=0.0):
    """Engine-space atlas point of eye-space (ex, ey) in -1..1, as a glTF texture coordinate."""
    cu, cv = window_centre(right_eye, v_shift)
    u = cu + ex * WINDOW_W / 2
    v = cv + ey * WINDOW_H / 2
    return (u, 1.0 - v)


def _mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def _cover(d, aa):
    """Coverage of a shape at signed distance d (negative inside), aa = half a texel."""
    return max(0.0, min(1.0, 0.5 - d / (2 * aa)))


SCLERA = (0.99, 0.98, 0.95)


def open_eye(iris, iris_r, pupil_r, sclera=SCLERA, lid=None, lid_color=None):
    """An eye-space painter: (ex, ey, aa) -> (r, g, b, a)."""
    dark_iris = tuple(c * 0.55 for c in iris)
    light_iris = tuple(min(1.0, c * 1.25 + 0.05) for c in iris)

    def paint(ex, ey, aa):
        cy = -0.05
        color = sclera
        # a soft shadow under the upper lid gives the eyeball depth
        color = _mix(color, tuple(c * 0.86 for c in sclera), max(0.0, min(1.0, (ey - 0.55) * 1.6)))
        r = math.hypot(ex, (ey - cy))
        if iris_r > 0:
            t = max(0.0, min(1.0, (ey - cy) / iris_r * 0.5 + 0.5))
            ic = _mix(light_iris, iris, t)
            ic = _mix(ic, dark_iris, max(0.0, min(1.0, (r / iris_r - 0.8) * 5)))
            color = _mix(color, ic, _cover(r - iris_r, aa))
            color = _mix(color, (0.05, 0.04, 0.05), _cover(r - pupil_r, aa))
            hx, hy = ex + 0.36 * iris_r, ey - cy - 0.36 * iris_r
            color = _mix(color, (1.0, 1.0, 1.0), _cover(math.hypot(hx, hy) - 0.3 * iris_r, aa))
            hx, hy = ex - 0.32 * iris_r, ey - cy + 0.34 * iris_r
            color = _mix(color, (1.0, 1.0, 1.0), 0.85 * _cover(math.hypot(hx, hy) - 0.12 * iris_r, aa))
        alpha = 1.0
        if lid is not None:
            edge = lid - 0.12 * ex * ex
            # above the lid line the fur shows through; the line itself is drawn dark
            alpha = _cover(ey - edge, aa)
            color = _mix(color, lid_color, _cover(abs(ey - edge) - 0.14, aa))
            alpha = max(alpha, _cover(abs(ey - edge) - 0.14, aa))
        return color + (alpha,)

    return paint


def arc_eye(color, bow, centre, thickness, lashes=False):
    """A closed eye: a thick curved line on transparent ground (the fur shows around it)."""

    def paint(ex, ey, aa):
        if abs(ex) > 0.95:
            return (0, 0, 0, 0)
        y = centre + bow * (1 - ex * ex)
        d = abs(ey - y) - thickness / 2
        # round ends
        end = 0.85
        if abs(ex) > end:
            ye = centre + bow * (1 - end * end)
            d = math.hypot((abs(ex) - end) * 2.0, ey - ye) - thickness / 2
        a = _cover(d, aa)
        if lashes:
            for lx in (-0.45, 0.0, 0.45):
                ly = centre + bow * (1 - lx * lx)
                direction = -1 if bow < 0 else 1
                dd = max(abs(ex - lx * 1.15) - 0.06, abs(ey - (ly - direction * 0.32)) - 0.2)
                a = max(a, _cover(dd, aa))
        return color + (a,)

    return paint


EYE_CELLS = {
    # (column, row): painter
    (0, 0): open_eye((0.50, 0.29, 0.13), 0.62, 0.33),            # bear
    (1, 0): open_eye((0.86, 0.55, 0.10), 0.60, 0.28),            # fox: amber
    (0, 1): open_eye((0.33, 0.21, 0.13), 0.66, 0.36),            # raccoon
    (1, 1): open_eye((0.34, 0.19, 0.14), 0.80, 0.45),            # rabbit: big dark eyes
    (0, 2): open_eye((0.10, 0.07, 0.07), 1.6, 0.9),               # red bird: a shiny bead
    (1, 2): open_eye((0.24, 0.14, 0.11), 0.70, 0.40),            # skunk
    (0, 3): arc_eye((0.20, 0.11, 0.07), -0.30, 0.05, 0.36, lashes=False),   # closed: blink
    (1, 3): arc_eye((0.20, 0.11, 0.07), 0.42, -0.18, 0.34),                 # happy, closed "^"
    (0, 4): open_eye((0.13, 0.18, 0.42), 0.58, 0.30, sclera=(0.83, 0.87, 0.95), lid=0.1,
                     lid_color=(0.10, 0.13, 0.33)),             # dark blue, half closed
    (1, 4): open_eye((0.33, 0.20, 0.12), 0.36, 0.18),            # astonished: small iris, wide eyes
    (0, 5): arc_eye((0.10, 0.13, 0.33), -0.28, 0.0, 0.40, lashes=True),     # dark blue, closed
    (1, 5): arc_eye((0.86, 0.86, 0.90), -0.30, 0.05, 0.36),  # closed, light: shows on black fur
}
CELL_NAMES = {
    (0, 0): "bear open", (1, 0): "fox open", (0, 1): "raccoon open", (1, 1): "rabbit open",
    (0, 2): "red bird open", (1, 2): "skunk open", (0, 3): "closed (blink)", (1, 3): "happy (closed, smiling)",
    (0, 4): "dark blue, half closed", (1, 4): "astonished", (0, 5): "dark blue, closed",
    (1, 5): "closed, light (the skunk's blink)",
}


def write_eye_atlas(path):
    n = ATLAS_SIZE
    aa = (1.0 / n) / (WINDOW_H / 2)  # half a texel in eye-space units (the tighter direction)
    rows = []
    samples = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))
    for y in range(n):
        row = bytearray()
        for x in range(n):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sx, sy in samples:
                u = (x + sx) / n
                v = 1.0 - (y + sy) / n
                eye_u = u % 0.5
                column = int(eye_u // CELL_W)
                r = int((v - ROW0) // CELL_H)
                painter = EYE_CELLS.get((column, r)) if 0 <= r < 6 else None
                if painter is None:
                    continue
                cu = column * CELL_W + CELL_W / 2
                cv = ROW0 + r * CELL_H + CELL_H / 2
                ex = (eye_u - cu) / (WINDOW_W / 2)
                ey = (v - cv) / (WINDOW_H / 2)
                # leave a transparent seam between cells so filtering never mixes neighbours
                if abs(eye_u - cu) > CELL_W / 2 - 1.5 / n or abs(v - cv) > CELL_H / 2 - 1.5 / n:
                    continue
                c = painter(ex, ey, aa)
                acc[0] += c[0] * c[3]
                acc[1] += c[1] * c[3]
                acc[2] += c[2] * c[3]
                acc[3] += c[3]
            a = acc[3] / 4
            if acc[3] > 0:
                rgb = [acc[i] / acc[3] for i in range(3)]
            else:
                rgb = [0.0, 0.0, 0.0]
            row += bytes((_byte(rgb[0]), _byte(rgb[1]), _byte(rgb[2]), _byte(a)))
        rows.append(row)
    write_png(path, n, n, rows, channels=4)


# --- mouths ---------------------------------------------------------------------------------
MOUTH_W, MOUTH_H = 128, 64
MOUTH_DARK = (0.36, 0.09, 0.09)
MOUTH_LINE = (0.20, 0.06, 0.05)
TONGUE = (0.96, 0.47, 0.52)


def _mouth_happy(x, y, aa):
    # an open smile: flat-ish top, round bottom, a tongue
    top = 0.35 - 0.25 * x * x
    bottom = 0.35 - 1.15 * (1 - x * x)
    inside = max(y - top, bottom - y, abs(x) - 0.92)
    a = _cover(inside - 0.08, aa)
    color = MOUTH_LINE
    if inside < -0.08:
        color = MOUTH_DARK
        t = math.hypot(x, (y + 0.75) * 1.3) - 0.55
        color = _mix(color, TONGUE, _cover(t, aa))
    else:
        color = _mix(MOUTH_DARK, MOUTH_LINE, _cover(-(inside + 0.08), aa))
    return color + (a,)


def _mouth_sad(x, y, aa):
    centre = -0.55 + 0.75 * (1 - x * x)
    d = abs(y - centre) - 0.14
    if abs(x) > 0.75:
        ye = -0.55 + 0.75 * (1 - 0.75 * 0.75)
        d = math.hypot((abs(x) - 0.75) * 1.6, y - ye) - 0.14
    return MOUTH_LINE + (_cover(d, aa),)


def _mouth_astonished(x, y, aa):
    r = math.hypot(x / 0.42, y / 0.82)
    d = (r - 1.0) * 0.42
    color = _mix(MOUTH_DARK, MOUTH_LINE, _cover(-(d + 0.09), aa) * 0 + (1 - _cover(d + 0.09, aa)))
    t = math.hypot(x / 0.30, (y + 0.55) / 0.3) - 1.0
    if d < -0.09:
        color = _mix(MOUTH_DARK, TONGUE, _cover(t * 0.3, aa))
    return color + (_cover(d, aa),)


MOUTHS = {"Happy": _mouth_happy, "Sad": _mouth_sad, "Astonished": _mouth_astonished}


def write_mouth(path, painter):
    aa = 2.0 / MOUTH_H
    rows = []
    for y in range(MOUTH_H):
        row = bytearray()
        for x in range(MOUTH_W):
            acc = [0.0] * 4
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                px = ((x + sx) / MOUTH_W) * 2 - 1
                py = 1 - ((y + sy) / MOUTH_H) * 2
                c = painter(px, py, aa)
                for i in range(3):
                    acc[i] += c[i] * c[3]
                acc[3] += c[3]
            rgb = [acc[i] / acc[3] for i in range(3)] if acc[3] > 0 else [0.0] * 3
            row += bytes((_byte(rgb[0]), _byte(rgb[1]), _byte(rgb[2]), _byte(acc[3] / 4)))
        rows.append(row)
    write_png(path, MOUTH_W, MOUTH_H, rows, channels=4)


# --- sky ----------------------------------------------------------------------------------------
SKY_H = 128
SKY_LOW = -10.0  # elevation (degrees) of the sky dome's lower rim; v runs from the rim to the zenith


def sky_color(t):
    """t: 0 at the lower rim, 1 at the zenith."""
    horizon = (0.86, 0.90, 0.90)
    haze = (0.93, 0.90, 0.80)
    zenith = (0.36, 0.62, 0.92)
    h = (0 - SKY_LOW) / (90 - SKY_LOW)
    if t < h:
        return _mix(haze, horizon, t / h)
    return _mix(horizon, zenith, ((t - h) / (1 - h)) ** 0.7)


def write_sky(path):
    rows = []
    for y in range(SKY_H):
        t = 1.0 - (y + 0.5) / SKY_H
        c = sky_color(t)
        rows.append(bytes([_byte(c[0]), _byte(c[1]), _byte(c[2])] * 4))
    write_png(path, 4, SKY_H, rows, channels=3)


# --- the search ring --------------------------------------------------------------------------
# White rings the scene tints: the faint track and the part that fills while the child looks.
# Soft edges a pixel and a half wide, so the ring looks round and friendly at any distance.
RING_SIZE = 128


def write_ring(path, outer=0.47, inner=0.33, soft=1.5):
    n = RING_SIZE
    rows = []
    for y in range(n):
        row = bytearray()
        for x in range(n):
            d = math.hypot(x + 0.5 - n / 2, y + 0.5 - n / 2) / n
            edge = min(outer - d, d - inner) * n / soft
            a = max(0.0, min(1.0, edge + 0.5))
            row += bytes((255, 255, 255, _byte(a)))
        rows.append(row)
    write_png(path, n, n, rows, channels=4)


# --- the look-direction arrow ---------------------------------------------------------------
# Drawn pointing right: a fat, round-cornered arrow in honey yellow with a warm orange rim, big
# enough that the screen never shows it magnified into steps.
ARROW_W, ARROW_H = 384, 256
ARROW_FILL = (1.0, 0.82, 0.22)
ARROW_RIM = (0.86, 0.42, 0.08)


def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def _inside(px, py, poly):
    inside = False
    j = len(poly) - 1
    for i in range(len(poly)):
        (xi, yi), (xj, yj) = poly[i], poly[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def write_look_arrow(path):
    w, h = ARROW_W, ARROW_H
    corner = 14.0  # rounding of every corner, in pixels
    rim = 16.0
    m = corner + 4
    shaft = h * 0.2
    neck = w * 0.52
    poly = [(m, h / 2 - shaft), (neck, h / 2 - shaft), (neck, m), (w - m, h / 2), (neck, h - m),
            (neck, h / 2 + shaft), (m, h / 2 + shaft)]
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            px, py = x + 0.5, y + 0.5
            d = min(_segment_distance(px, py, *poly[i], *poly[(i + 1) % len(poly)]) for i in range(len(poly)))
            sdf = (-d if _inside(px, py, poly) else d) - corner
            a = max(0.0, min(1.0, 0.5 - sdf))
            t = max(0.0, min(1.0, 0.5 - (sdf + rim)))  # 1 inside the rim
            rgb = [ARROW_RIM[k] + (ARROW_FILL[k] - ARROW_RIM[k]) * t for k in range(3)]
            row += bytes((_byte(rgb[0]), _byte(rgb[1]), _byte(rgb[2]), _byte(a)))
        rows.append(row)
    write_png(path, w, h, rows, channels=4)
