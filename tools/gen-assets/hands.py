"""The hand pictures of the battles.

The human hands are the outline glyphs of Symbola (a fist, a victory hand and a splayed hand),
filled in, turned so that the fingers point across the screen, and coloured per side. The
player's hands stand on the right and point left; the opponents' hands are their mirror
images. The cat's paws are drawn from ellipses. Every picture is keyed on its top-left pixel,
so the outer edge is kept hard (no blending with the key colour).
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
    """A right-facing paw with the arm coming in from the left.

    stretched names the toes (0 top to 3 bottom) that reach forward: none for rock, two
    for scissors and all four for paper. The other toes stay curled against the pad.
    """
    picture = Image.new("RGB", (SIZE, SIZE), KEY)
    draw = ImageDraw.Draw(picture)
    pad_x, pad_y, pad_r = 56, 65, 32
    toe_angles = (-63, -21, 21, 63)  # degrees from straight ahead (rightwards)
    curled = [(pad_x + 30 * math.cos(math.radians(a)), pad_y + 30 * math.sin(math.radians(a)))
              for a in toe_angles]
    spread = {0: -66, 1: -22, 2: 22, 3: 66} if len(stretched) == 4 else {1: -30, 2: 30}
    reach = 48 if len(stretched) == 4 else 56
    tips = {i: (pad_x + reach * math.cos(math.radians(spread[i])),
                pad_y + reach * math.sin(math.radians(spread[i]))) for i in stretched}
    # Outlines first, then fur, so that all parts merge into one shape.
    for colour, grow in ((FUR_DARK, 3), (FUR, 0)):
        _capsule(draw, (-20, 65), (pad_x, pad_y), 22 + grow, colour)
        for i in stretched:
            _capsule(draw, (pad_x, pad_y), tips[i], 8 + grow, colour)
            _disc(draw, *tips[i], 12 + grow, colour)
        _disc(draw, pad_x, pad_y, pad_r + grow, colour)
        for i, (cx, cy) in enumerate(curled):
            if i not in stretched:
                _disc(draw, cx, cy, 11 + grow, colour)
    for x in (4, 18, 32):
        draw.line((x, 47, x - 6, 83), fill=STRIPE, width=5)
    if stretched:
        # The palm side is shown: the big bean and a small one on every reaching toe.
        draw.ellipse((pad_x - 13, pad_y - 14, pad_x + 15, pad_y + 14), fill=BEAN)
        for i in stretched:
            tx, ty = tips[i]
            _disc(draw, tx + 1, ty, 6, BEAN)
            draw.polygon([(tx + 10, ty - 3), (tx + 19, ty), (tx + 10, ty + 3)],
                         fill=CLAW, outline=FUR_DARK)
    for i, (cx, cy) in enumerate(curled):
        if i not in stretched:
            # A crease between the curled toe and the pad.
            draw.arc((cx - 11, cy - 11, cx + 11, cy + 11), start=110, end=250,
                     fill=FUR_DARK, width=2)
    return picture


def cat_paws():
    """The cat's paws, rock, scissors and paper, facing right."""
    return [_paw(()), _paw((1, 2)), _paw((0, 1, 2, 3))]
