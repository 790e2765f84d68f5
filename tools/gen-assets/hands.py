"""The hand pictures of the battles.

The human hands are the outline glyphs of Symbola (a fist, a victory hand and a splayed hand),
filled in, turned so that the fingers point across the screen, and coloured per side. The
player's hands stand on the right and point left; the opponents' hands are their mirror
images. The cat's paws are drawn from discs, each on a short foreleg. Every picture is keyed
on its top-left pixel, so the outer edge is kept hard (no blending with the key colour), and
nothing of a hand touches the picture's edge.
"""

import math

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SYMBOLA = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"
KEY = (255, 0, 255)
SIZE = 130
SCALE = 4  # glyphs are rendered this much larger, then reduced

# Rock, scissors, paper: the game's hand order and file suffixes.
HAND_WORDS = ("グー", "チョキ", "パー")
GLYPHS = ("\u270a", "\u270c", "\U0001f590")


def _glyph_masks(char):
    """Returns (silhouette, strokes) as L images of SIZE*SCALE square, fingers pointing up."""
    big = SIZE * SCALE
    font = ImageFont.truetype(SYMBOLA, int(big * 0.92))
    left, top, right, bottom = font.getbbox(char)
    strokes = Image.new("L", (big, big), 0)
    ImageDraw.Draw(strokes).text(((big - (right - left)) // 2 - left,
                                  (big - (bottom - top)) // 2 - top),
                                 char, font=font, fill=255)
    # Thicken the line art a little so it survives the reduction.
    strokes = strokes.filter(ImageFilter.MaxFilter(5))
    # Everything not reachable from the corner without crossing a stroke is inside the hand.
    outside = strokes.point(lambda v: 255 if v >= 128 else 0)
    ImageDraw.floodfill(outside, (0, 0), 128)
    silhouette = outside.point(lambda v: 0 if v == 128 else 255)
    return silhouette, strokes


def _hand(char, fill, line, facing_right):
    silhouette, strokes = _glyph_masks(char)
    # Fingers up -> fingers left (the player's side); mirrored for the opponent.
    silhouette = silhouette.rotate(90)
    strokes = strokes.rotate(90)
    if facing_right:
        silhouette = silhouette.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
        strokes = strokes.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
    silhouette = silhouette.resize((SIZE, SIZE), Image.Resampling.LANCZOS)
    strokes = strokes.resize((SIZE, SIZE), Image.Resampling.LANCZOS)
    inside = silhouette.point(lambda v: 255 if v >= 128 else 0)
    picture = Image.new("RGB", (SIZE, SIZE), KEY)
    body = Image.composite(Image.new("RGB", (SIZE, SIZE), line),
                           Image.new("RGB", (SIZE, SIZE), fill), strokes)
    picture.paste(body, (0, 0), inside)
    return picture


def human_hands(fill, line, facing_right):
    """The three hands of one side, in the order rock, scissors, paper."""
    return [_hand(char, fill, line, facing_right) for char in GLYPHS]


# --- The cat's paws -------------------------------------------------------------------------

FUR = (236, 150, 64)
FUR_DARK = (120, 62, 20)
STRIPE = (196, 104, 36)
BEAN = (250, 160, 180)
CLAW = (255, 255, 245)


def _disc(draw, cx, cy, r, fill):
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=fill)


def _capsule(draw, start, end, r, fill):
    """A thick stroke with round ends, as a row of discs."""
    (x0, y0), (x1, y1) = start, end
    steps = max(1, int(max(abs(x1 - x0), abs(y1 - y0))))
    for i in range(steps + 1):
        _disc(draw, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, r, fill)


def _paw(stretched):
    """A right-facing paw on a short foreleg, the whole of it inside the picture.

    stretched names the toes (0 top to 3 bottom) that reach forward: none for rock, two
    for scissors and all four for paper. The other toes stay curled against the pad. The
    foreleg ends on the left in a rounded, tufted end well clear of the picture's edge, so
    the paw does not look cut off wherever the picture stands.
    """
    picture = Image.new("RGB", (SIZE, SIZE), KEY)
    draw = ImageDraw.Draw(picture)
    pad_x, pad_y, pad_r = 64, 65, 30
    toe_angles = (-63, -21, 21, 63)  # degrees from straight ahead (rightwards)
    curled = [(pad_x + 28 * math.cos(math.radians(a)), pad_y + 28 * math.sin(math.radians(a)))
              for a in toe_angles]
    spread = {0: -66, 1: -22, 2: 22, 3: 66} if len(stretched) == 4 else {1: -30, 2: 30}
    reach = 44 if len(stretched) == 4 else 50
    tips = {i: (pad_x + reach * math.cos(math.radians(spread[i])),
                pad_y + reach * math.sin(math.radians(spread[i]))) for i in stretched}
    # The foreleg narrows towards its end, which is a fluffy half circle of small tufts.
    leg_x, leg_r = 30, 16
    tufts = [(leg_x - (leg_r - 1) * math.cos(math.radians(a)),
              pad_y + (leg_r - 1) * math.sin(math.radians(a))) for a in range(-72, 73, 36)]
    # Outlines first, then fur, so that all parts merge into one shape.
    for colour, grow in ((FUR_DARK, 3), (FUR, 0)):
        for step in range(pad_x - leg_x + 1):
            _disc(draw, leg_x + step, pad_y, leg_r + 6 * step / (pad_x - leg_x) + grow, colour)
        for cx, cy in tufts:
            _disc(draw, cx, cy, 6 + grow, colour)
        for i in stretched:
            _capsule(draw, (pad_x, pad_y), tips[i], 8 + grow, colour)
            _disc(draw, *tips[i], 11 + grow, colour)
        _disc(draw, pad_x, pad_y, pad_r + grow, colour)
        for i, (cx, cy) in enumerate(curled):
            if i not in stretched:
                _disc(draw, cx, cy, 10 + grow, colour)
    # The stripes of the foreleg, kept to its fur so that they never cross the outline.
    stripes = Image.new("L", (SIZE, SIZE), 0)
    for x in (leg_x - 3, leg_x + 10):
        ImageDraw.Draw(stripes).line((x + 3, pad_y - 20, x - 3, pad_y + 20), fill=255, width=5)
    pixels, marked = picture.load(), stripes.load()
    for y in range(SIZE):
        for x in range(SIZE):
            if marked[x, y] and pixels[x, y] == FUR:
                pixels[x, y] = STRIPE
    if stretched:
        # The palm side is shown: the big bean and a small one on every reaching toe.
        draw.ellipse((pad_x - 12, pad_y - 13, pad_x + 14, pad_y + 13), fill=BEAN)
        for i in stretched:
            tx, ty = tips[i]
            _disc(draw, tx + 1, ty, 5, BEAN)
            draw.polygon([(tx + 9, ty - 3), (tx + 18, ty), (tx + 9, ty + 3)],
                         fill=CLAW, outline=FUR_DARK)
    for i, (cx, cy) in enumerate(curled):
        if i not in stretched:
            # A crease between the curled toe and the pad.
            draw.arc((cx - 10, cy - 10, cx + 10, cy + 10), start=110, end=250,
                     fill=FUR_DARK, width=2)
    return picture


def cat_paws():
    """The cat's paws, rock, scissors and paper, facing right."""
    return [_paw(()), _paw((1, 2)), _paw((0, 1, 2, 3))]


def cut_edges(picture):
    """The edges ("left", "top", ...) where the picture shows something other than its key
    colour. A hand must be keyed all round, or it looks cut off where it stands."""
    width, height = picture.size
    pixels = picture.load()
    key = pixels[0, 0]
    edges = {"left": [(0, y) for y in range(height)],
             "right": [(width - 1, y) for y in range(height)],
             "top": [(x, 0) for x in range(width)],
             "bottom": [(x, height - 1) for x in range(width)]}
    return [name for name, points in edges.items() if any(pixels[p] != key for p in points)]
