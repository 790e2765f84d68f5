"""The background, the game-over picture and the character portraits, drawn with code.

Portraits are keyed on their top-left pixel, so they are drawn without blending against
the key colour: PIL's shapes are hard-edged, and every figure has a dark outline.
"""

from PIL import Image, ImageDraw, ImageFont

KEY = (255, 0, 255)
GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
LINE = (50, 34, 30)


def _vertical_gradient(size, top, bottom):
    width, height = size
    picture = Image.new("RGB", size)
    draw = ImageDraw.Draw(picture)
    for y in range(height):
        t = y / max(1, height - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        draw.line((0, y, width - 1, y), fill=colour)
    return picture


def _bayer(order):
    """The ordered-dither threshold matrix of side 2**order, values 0 .. 4**order - 1."""
    matrix = [[0]]
    for _ in range(order):
        # Four copies of the smaller matrix, each offset by a cell of the 2 x 2 one.
        n = len(matrix)
        matrix = [[4 * matrix[y % n][x % n] + ((0, 2), (3, 1))[y // n][x // n]
                   for x in range(2 * n)] for y in range(2 * n)]
    return matrix


def _dithered_gradient(size, top, bottom):
    """A vertical gradient whose in-between shades are mixed from the two nearest levels
    in an 8 x 8 ordered pattern, so that a slow gradient shows no bands."""
    width, height = size
    bayer = _bayer(3)
    pixels = []
    for y in range(height):
        t = y / max(1, height - 1)
        exact = [a + (b - a) * t for a, b in zip(top, bottom)]
        row = bayer[y % 8]
        for x in range(width):
            threshold = (row[x % 8] + 0.5) / 64
            pixels.append(tuple(int(v + threshold) for v in exact))
    picture = Image.new("RGB", size)
    picture.putdata(pixels)
    return picture


def background():
    """Zanbolo hill at dusk: the bell tower on the hilltop, a path winding up to it."""
    picture = _vertical_gradient((300, 300), (70, 90, 170), (250, 190, 140))
    draw = ImageDraw.Draw(picture)
    draw.ellipse((212, 118, 252, 158), fill=(255, 236, 180))  # the low sun
    for x, y, w in ((30, 40, 70), (160, 70, 90), (240, 30, 50)):
        draw.ellipse((x, y, x + w, y + w // 3), fill=(250, 220, 225))
        draw.ellipse((x + w // 4, y - w // 8, x + w * 3 // 4, y + w // 4), fill=(250, 220, 225))
    # Far mountains, then the hill.
    draw.polygon([(0, 190), (40, 150), (80, 175), (130, 135), (185, 180), (240, 150),
                  (300, 185), (300, 300), (0, 300)], fill=(110, 100, 150))
    draw.polygon([(0, 230), (60, 205), (120, 150), (160, 140), (200, 152), (260, 200),
                  (300, 215), (300, 300), (0, 300)], fill=(86, 150, 80))
    draw.polygon([(0, 260), (80, 240), (170, 250), (300, 235), (300, 300), (0, 300)],
                 fill=(70, 128, 66))
    # The path up the hill.
    draw.polygon([(120, 300), (175, 300), (160, 270), (190, 230), (160, 185), (165, 152),
                  (158, 152), (150, 185), (170, 230), (135, 270)], fill=(214, 186, 130))
    # The bell tower: a stone body, a roof and the empty bell arch.
    draw.rectangle((148, 92, 176, 150), fill=(190, 180, 170), outline=LINE)
    draw.polygon([(142, 94), (162, 66), (182, 94)], fill=(160, 60, 50), outline=LINE)
    draw.rectangle((154, 102, 170, 122), fill=(40, 36, 50))
    draw.line((155, 132, 169, 132), fill=LINE)
    # A few round trees.
    for x, y, r in ((30, 220, 14), (55, 212, 11), (232, 196, 12), (262, 206, 15), (100, 190, 9)):
        draw.rectangle((x - 2, y, x + 2, y + r + 6), fill=(90, 60, 40))
        draw.ellipse((x - r, y - r, x + r, y + r), fill=(46, 110, 56), outline=(30, 70, 40))
    return picture


def _text(draw, xy, text, size, fill, bold=2):
    font = ImageFont.truetype(GOTHIC, size)
    draw.text(xy, text, font=font, fill=fill, stroke_width=bold, stroke_fill=fill)


def _centred_text(draw, y, width, text, size, fill, bold=2):
    font = ImageFont.truetype(GOTHIC, size)
    left, _, right, _ = draw.textbbox((0, 0), text, font=font, stroke_width=bold)
    _text(draw, ((width - (right - left)) // 2 - left, y), text, size, fill, bold)


def game_over():
    """The whole client area after a lost battle: a cracked, silent bell in the dark."""
    picture = _dithered_gradient((500, 400), (20, 10, 30), (90, 20, 30))
    draw = ImageDraw.Draw(picture)
    # The bell, with a crack down its side.
    bell, rim = (120, 100, 60), (200, 170, 90)
    draw.ellipse((235, 74, 265, 100), outline=rim, width=4)
    draw.chord((208, 90, 292, 160), start=180, end=360, fill=bell)
    draw.arc((208, 90, 292, 160), start=180, end=360, fill=rim)
    draw.polygon([(208, 125), (292, 125), (298, 185), (320, 210), (180, 210), (202, 185)],
                 fill=bell)
    draw.line([(292, 125), (298, 185), (320, 210), (180, 210), (202, 185), (208, 125)],
              fill=rim)
    draw.ellipse((240, 205, 260, 225), fill=(90, 70, 40), outline=(200, 170, 90))
    draw.line([(262, 92), (252, 130), (268, 150), (255, 180), (264, 210)],
              fill=(20, 10, 20), width=3)
    _centred_text(draw, 250, 500, "GAME OVER", 56, (240, 220, 220), bold=3)
    _centred_text(draw, 325, 500, "ペミラは　たおれた……", 22, (230, 200, 200), bold=1)
    _centred_text(draw, 360, 500, "ウィンドウを　閉じてください", 16, (180, 150, 160), bold=0)
    return picture


# --- Portraits ------------------------------------------------------------------------------

SKIN = (246, 206, 170)


def _portrait():
    picture = Image.new("RGB", (300, 300), KEY)
    return picture, ImageDraw.Draw(picture)


def _body(draw, colour, top=205, half_width=95):
    draw.polygon([(150 - half_width + 25, top), (150 + half_width - 25, top),
                  (150 + half_width, 299), (150 - half_width, 299)], fill=colour, outline=LINE)
    draw.rectangle((135, top - 25, 165, top + 5), fill=SKIN, outline=LINE)  # the neck


def _head(draw, box=(95, 70, 205, 200), skin=SKIN):
    draw.ellipse(box, fill=skin, outline=LINE, width=2)


def _eyes(draw, y, spread=24, shape="round"):
    for cx in (150 - spread, 150 + spread):
        if shape == "round":
            draw.ellipse((cx - 6, y - 8, cx + 6, y + 8), fill=(40, 30, 30))
            draw.ellipse((cx - 3, y - 5, cx + 1, y - 1), fill=(255, 255, 255))
        elif shape == "smile":
            draw.arc((cx - 9, y - 6, cx + 9, y + 8), start=200, end=340, fill=LINE, width=3)
        elif shape == "stern":
            draw.ellipse((cx - 5, y - 5, cx + 5, y + 5), fill=(40, 30, 30))
            slant = -6 if cx < 150 else 6
            draw.line((cx - 12, y - 12 + slant, cx + 12, y - 12 - slant), fill=LINE, width=6)
        elif shape == "sly":
            draw.line((cx - 9, y, cx + 9, y - 2), fill=LINE, width=3)
            draw.ellipse((cx - 4, y - 2, cx + 4, y + 5), fill=(60, 40, 90))


def _mouth(draw, y, kind="smile"):
    if kind == "smile":
        draw.arc((130, y - 14, 170, y + 8), start=20, end=160, fill=LINE, width=3)
    elif kind == "grin":
        draw.chord((128, y - 8, 172, y + 16), start=0, end=180, fill=(255, 255, 255), outline=LINE)
    elif kind == "flat":
        draw.line((136, y, 164, y), fill=LINE, width=3)
    elif kind == "smirk":
        draw.arc((136, y - 10, 172, y + 6), start=30, end=120, fill=LINE, width=3)


def elder():
    """The village elder: a grandmother with a white bun, round glasses and a purple robe."""
    picture, draw = _portrait()
    _body(draw, (120, 80, 150))
    draw.line((150, 205, 150, 299), fill=(90, 60, 110), width=3)
    draw.ellipse((118, 30, 182, 86), fill=(235, 235, 240), outline=LINE)  # the bun
    _head(draw)
    draw.chord((92, 64, 208, 150), start=180, end=360, fill=(235, 235, 240), outline=LINE)
    _eyes(draw, 132, shape="smile")
    for cx in (126, 174):
        draw.ellipse((cx - 15, 118, cx + 15, 146), outline=(90, 70, 50), width=3)
    draw.line((141, 132, 159, 132), fill=(90, 70, 50), width=3)
    _mouth(draw, 172)
    for cx in (112, 188):
        draw.ellipse((cx - 9, 152, cx + 9, 164), fill=(248, 180, 170))
    return picture


def oskaret():
    """Oskaret, the young swordsman: spiky red hair, a headband and a green tunic."""
    picture, draw = _portrait()
    _body(draw, (60, 140, 80))
    draw.line((90, 299, 200, 205), fill=(130, 90, 50), width=12)  # the sword belt
    draw.polygon([(92, 110), (100, 40), (125, 75), (140, 30), (160, 72), (185, 35),
                  (195, 80), (220, 60), (208, 115)], fill=(200, 60, 40), outline=LINE)
    _head(draw)
    draw.chord((95, 70, 205, 150), start=180, end=360, fill=(200, 60, 40), outline=LINE)
    draw.rectangle((96, 96, 204, 110), fill=(240, 240, 240), outline=LINE)  # the headband
    draw.polygon([(204, 100), (232, 90), (228, 112)], fill=(240, 240, 240), outline=LINE)
    _eyes(draw, 138, shape="stern")
    _mouth(draw, 172, "grin")
    return picture


def dalvoun():
    """Dalvoun, the stubborn blacksmith: bald, a big brown beard, wide shoulders, an apron."""
    picture, draw = _portrait()
    _body(draw, (150, 90, 60), top=200, half_width=140)
    draw.polygon([(110, 215), (190, 215), (205, 299), (95, 299)], fill=(90, 70, 60), outline=LINE)
    _head(draw, (90, 62, 210, 196), skin=(228, 176, 130))
    beard = (110, 66, 36)
    draw.polygon([(92, 130), (98, 190), (122, 232), (150, 248), (178, 232), (202, 190),
                  (208, 130), (186, 160), (150, 168), (114, 160)], fill=beard, outline=LINE)
    draw.ellipse((122, 154, 178, 172), fill=beard, outline=LINE)  # the moustache
    _eyes(draw, 126, shape="stern")
    draw.line((140, 184, 160, 184), fill=(60, 30, 20), width=3)
    draw.arc((110, 70, 160, 100), start=200, end=300, fill=(255, 240, 220), width=4)  # the shine
    return picture


def ismerth():
    """Ismerth, the scholar who reads hands: a tall pointed hat and long silver hair."""
    picture, draw = _portrait()
    _body(draw, (40, 50, 110))
    draw.polygon([(88, 100), (78, 250), (110, 250), (112, 140)], fill=(200, 205, 220), outline=LINE)
    draw.polygon([(212, 100), (222, 250), (190, 250), (188, 140)], fill=(200, 205, 220),
                 outline=LINE)
    _head(draw)
    draw.chord((94, 70, 206, 150), start=180, end=360, fill=(200, 205, 220), outline=LINE)
    draw.polygon([(100, 92), (168, 4), (200, 92)], fill=(50, 50, 120), outline=LINE)
    draw.ellipse((60, 82, 240, 108), fill=(50, 50, 120), outline=LINE)
    draw.polygon([(158, 40), (162, 50), (172, 50), (164, 56), (167, 66), (158, 60), (149, 66),
                  (152, 56), (144, 50), (154, 50)], fill=(250, 220, 90))
    _eyes(draw, 138, shape="sly")
    draw.ellipse((160, 124, 188, 152), outline=(220, 190, 80), width=3)  # the monocle
    _mouth(draw, 174, "smirk")
    return picture


def kaprel():
    """Kaprel, who always knows your next hand: a deep red hood and a blank white mask."""
    picture, draw = _portrait()
    draw.polygon([(150, 20), (240, 110), (260, 299), (40, 299), (60, 110)], fill=(130, 30, 40),
                 outline=LINE)
    draw.ellipse((92, 60, 208, 210), fill=(40, 20, 25))
    draw.ellipse((104, 74, 196, 196), fill=(245, 245, 240), outline=LINE, width=2)
    for cx in (128, 172):
        draw.polygon([(cx - 14, 126), (cx + 14, 120), (cx + 10, 134), (cx - 10, 136)],
                     fill=(20, 10, 15))
    draw.arc((132, 156, 168, 176), start=10, end=170, fill=(120, 110, 110), width=2)
    draw.line((150, 84, 150, 110), fill=(200, 60, 70), width=3)
    return picture


def bruvenna():
    """Bruvenna, the huge cat of the hill, with the stolen bell clapper on her collar."""
    picture, draw = _portrait()
    fur, dark, stripe = (236, 150, 64), (120, 62, 20), (196, 104, 36)
    draw.ellipse((40, 170, 260, 360), fill=fur, outline=dark, width=3)  # the body
    draw.ellipse((100, 210, 200, 320), fill=(250, 230, 200))
    for side in (-1, 1):
        ear = [(150 + side * 95, 40), (150 + side * 35, 80), (150 + side * 100, 120)]
        draw.polygon(ear, fill=fur, outline=dark)
        inner = [(150 + side * 88, 55), (150 + side * 50, 82), (150 + side * 92, 108)]
        draw.polygon(inner, fill=(250, 170, 180))
    draw.ellipse((55, 60, 245, 220), fill=fur, outline=dark, width=3)  # the head
    for x in (130, 150, 170):
        draw.line((x, 64, x, 92), fill=stripe, width=6)
    draw.ellipse((95, 140, 205, 210), fill=(250, 230, 200))
    for cx in (112, 188):
        draw.ellipse((cx - 16, 110, cx + 16, 146), fill=(120, 200, 80), outline=dark, width=2)
        draw.ellipse((cx - 4, 112, cx + 4, 144), fill=(20, 20, 20))
    draw.polygon([(140, 158), (160, 158), (150, 170)], fill=(230, 110, 130))
    draw.arc((126, 160, 152, 184), start=0, end=150, fill=dark, width=3)
    draw.arc((148, 160, 174, 184), start=30, end=180, fill=dark, width=3)
    for y, slope in ((165, -8), (176, 0), (187, 8)):
        draw.line((92, y, 40, y + slope), fill=dark, width=2)
        draw.line((208, y, 260, y + slope), fill=dark, width=2)
    draw.arc((85, 190, 215, 240), start=20, end=160, fill=(200, 40, 50), width=8)  # collar
    draw.ellipse((138, 226, 162, 250), fill=(240, 200, 60), outline=dark, width=2)
    draw.line((150, 240, 150, 250), fill=dark, width=2)
    return picture


# Picture name (as the story names it with #chara) -> drawing function.
PORTRAITS = {
    "長老": elder,
    "oskaret": oskaret,
    "dalvoun": dalvoun,
    "ismerth": ismerth,
    "kaprel": kaprel,
    "ブルヴェンナ": bruvenna,
}
