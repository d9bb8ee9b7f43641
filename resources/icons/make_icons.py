#!/usr/bin/env python3
"""Draws Camlark's camera icon and writes camlark.ico, the desktop PNGs and the scalable SVG beside
this script.

The drawing is a handful of flat shapes in a unit square, sampled several times per pixel. The
.ico holds 48, 32 and 16 pixel images at 4, 8 and 24 bits per pixel with a transparency mask; the
PNGs carry a full alpha channel; the SVG draws the same shapes on nothing. Only the Python standard library is used, so the output is the
same wherever it runs. The generated files are committed: the build does not run this script.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICO_SIZES = (48, 32, 16)
ICO_DEPTHS = (4, 8, 24)
PNG_SIZES = (16, 32, 48, 64, 128, 256)
SVG_SIDE = 256

BODY = (0x37, 0x47, 0x4F)
BODY_TOP = (0x54, 0x6E, 0x7A)
RING = (0xCF, 0xD8, 0xDC)
BARREL = (0x21, 0x21, 0x21)
GLASS = (0x1E, 0x88, 0xE5)
PUPIL = (0x0D, 0x2B, 0x6B)
GLINT = (0xFF, 0xFF, 0xFF)
LAMP = (0xF4, 0x43, 0x36)
BUTTON = (0xFF, 0xB3, 0x00)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x is None:
            return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g"' %
                    tuple(round(v * SVG_SIDE, 3) for v in (x0, y0, x1 - x0, y1 - y0, r)))
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside


def circle(cx, cy, r):
    def inside(x, y):
        if x is None:
            return '<circle cx="%g" cy="%g" r="%g"' % tuple(round(v * SVG_SIDE, 3) for v in (cx, cy, r))
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside


def shapes(size):
    """The camera, topmost shape first. Fine details are left out where pixels are too few."""
    lens = (0.50, 0.58)
    layers = []
    if size >= 32:
        layers.append((circle(0.44, 0.52, 0.045), GLINT))
        layers.append((circle(*lens, 0.075), PUPIL))
    layers += [
        (circle(*lens, 0.15), GLASS),
        (circle(*lens, 0.20), BARREL),
        (circle(*lens, 0.25), RING),
        (circle(0.83, 0.40, 0.05), LAMP),
        (rounded_rect(0.12, 0.19, 0.28, 0.30, 0.03), BUTTON),
        (rounded_rect(0.05, 0.28, 0.95, 0.40, 0.10), BODY_TOP),
        (rounded_rect(0.05, 0.28, 0.95, 0.86, 0.10), BODY),
        (rounded_rect(0.33, 0.15, 0.67, 0.34, 0.05), BODY),
    ]
    return layers


def render(size):
    """Rows of (r, g, b, a) with a in 0..255, top row first."""
    layers = shapes(size)
    samples = max(2, 64 // size) if size < 64 else 2
    step = 1.0 / (size * samples)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(samples):
                y = (py * samples + sy + 0.5) * step
                for sx in range(samples):
                    x = (px * samples + sx + 0.5) * step
                    for inside, colour in layers:
                        if inside(x, y):
                            acc[0] += colour[0]
                            acc[1] += colour[1]
                            acc[2] += colour[2]
                            hits += 1
                            break
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = round(255 * hits / (samples * samples))
                row.append((acc[0] // hits, acc[1] // hits, acc[2] // hits, alpha))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def svg_text():
    """The shapes of the largest drawing, bottom one first; a shape given no point describes
    itself as an SVG element."""
    elements = []
    for inside, colour in reversed(shapes(SVG_SIDE)):
        elements.append('  %s fill="#%02x%02x%02x"/>' % ((inside(None, None),) + colour))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '%s\n</svg>\n' % (SVG_SIDE, SVG_SIDE, SVG_SIDE, SVG_SIDE, "\n".join(elements)))


def opaque(px):
    return px[3] >= 128


def nearest(palette, rgb):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][k] - rgb[k]) ** 2 for k in range(3)))


def palette_for(images, depth):
    """Black first (what transparent pixels hold), then the most frequent colours of the images."""
    counts = {}
    for rows in images:
        for row in rows:
            for px in row:
                if opaque(px):
                    counts[px[:3]] = counts.get(px[:3], 0) + 1
    flat = [BODY, BODY_TOP, RING, BARREL, GLASS, PUPIL, GLINT, LAMP, BUTTON]
    chosen = [(0, 0, 0)] + flat
    if depth == 8:
        for rgb, _ in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])):
            if len(chosen) == 256:
                break
            if rgb not in chosen:
                chosen.append(rgb)
    return chosen + [(0, 0, 0)] * ((1 << depth) - len(chosen))


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def pack_indices(indices, depth):
    if depth == 8:
        return bytes(indices)
    out = bytearray()
    for i in range(0, len(indices), 2):
        high = indices[i]
        low = indices[i + 1] if i + 1 < len(indices) else 0
        out.append(high << 4 | low)
    return bytes(out)


def mask_row(row):
    bits = bytearray((len(row) + 7) // 8)
    for x, px in enumerate(row):
        if not opaque(px):
            bits[x // 8] |= 0x80 >> (x % 8)
    return padded(bytes(bits))


def colour_row(row, depth, palette, cache):
    if depth == 24:
        return padded(b"".join(bytes((px[2], px[1], px[0])) if opaque(px) else b"\0\0\0"
                               for px in row))
    indices = []
    for px in row:
        if not opaque(px):
            indices.append(0)
            continue
        rgb = px[:3]
        if rgb not in cache:
            cache[rgb] = nearest(palette, rgb)
        indices.append(cache[rgb])
    return padded(pack_indices(indices, depth))


def ico_image(rows, depth, palette):
    """One icon image: a bitmap information header of twice the height, colours, then the mask."""
    size = len(rows)
    cache = {}
    colours = b"".join(colour_row(row, depth, palette, cache) for row in reversed(rows))
    mask = b"".join(mask_row(row) for row in reversed(rows))
    table = b"" if depth == 24 else b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, depth, 0, len(colours) + len(mask),
                         0, 0, 0, 0)
    return header + table + colours + mask


def ico_bytes(images_by_size):
    entries = []
    palettes = {d: palette_for(images_by_size.values(), d) for d in (4, 8)}
    for size in ICO_SIZES:
        for depth in ICO_DEPTHS:
            entries.append((size, depth, ico_image(images_by_size[size], depth, palettes.get(depth))))
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    data = b""
    for size, depth, image in entries:
        colour_count = 16 if depth == 4 else 0
        directory += struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, depth, len(image),
                                 offset + len(data))
        data += image
    return directory + data


def main():
    images = {size: render(size) for size in sorted(set(ICO_SIZES) | set(PNG_SIZES))}
    with open(os.path.join(HERE, "camlark.ico"), "wb") as f:
        f.write(ico_bytes(images))
    for size in PNG_SIZES:
        with open(os.path.join(HERE, "camlark-%d.png" % size), "wb") as f:
            f.write(png_bytes(images[size]))
    with open(os.path.join(HERE, "camlark.svg"), "w") as f:
        f.write(svg_text())


if __name__ == "__main__":
    main()
