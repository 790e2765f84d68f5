"""Writes 24-bit Windows bitmap files, byte for byte the same on every run."""

import struct

from PIL import Image


def save_bmp(image: Image.Image, path) -> None:
    """Stores an RGB picture as an uncompressed, bottom-up 24-bit BMP."""
    rgb = image.convert("RGB")
    width, height = rgb.size
    stride = (width * 3 + 3) & ~3
    padding = b"\0" * (stride - width * 3)
    raw = rgb.tobytes()
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(raw[y * width * 3:(y + 1) * width * 3])
        row[0::3], row[2::3] = row[2::3], row[0::3]  # RGB -> BGR
        rows.append(bytes(row) + padding)
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as out:
        out.write(header + info + pixels)
