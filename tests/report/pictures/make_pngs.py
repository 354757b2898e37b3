#!/usr/bin/env python3
"""Writes PNG files of every colour type and bit depth, with and without interlacing and a
transparency chunk, using only Python's zlib: an encoder independent of the one under test.
Each row uses a different filter (rows cycle through all five), so that every filter is
decoded. Usage: make_pngs.py OUTDIR"""
import os
import struct
import sys
import zlib

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
DEPTHS = {0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16]}


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def sample(ct, depth, x, y, c):
    top = (1 << depth) - 1
    if ct == 3:
        return (x * 3 + y * 5) % (top + 1)
    return ((x * 37 + y * 91 + c * 53) * 2654435761 >> 7) % (top + 1)


def pack_row(ct, depth, samples):
    if depth >= 8:
        size = depth // 8
        return b"".join(v.to_bytes(size, "big") for v in samples)
    out = bytearray()
    acc = 0
    bits = 0
    for v in samples:
        acc = (acc << depth) | v
        bits += depth
        if bits == 8:
            out.append(acc)
            acc = 0
            bits = 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prev, bpp):
    out = bytearray([kind])
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i] if prev else 0
        c = prev[i - bpp] if prev and i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((v - pred) & 0xFF)
    return bytes(out)


def image_rows(ct, depth, w, h, xs, ys):
    ch = CHANNELS[ct]
    return [pack_row(ct, depth, [sample(ct, depth, x, y, c) for x in xs for c in range(ch)]) for y in ys]


def write_png(path, ct, depth, w, h, interlace, trns):
    ch = CHANNELS[ct]
    bpp = max(1, ch * depth // 8)
    raw = bytearray()
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    line = 0
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, w, dx))
        ys = list(range(y0, h, dy))
        if not xs or not ys:
            continue
        prev = None
        for row in image_rows(ct, depth, w, h, xs, ys):
            raw += filter_row(line % 5, row, prev, bpp)
            prev = row
            line += 1
    body = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ct, 0, 0, interlace))
    if ct == 3:
        n = 1 << depth
        palette = b"".join(bytes([(i * 73) % 256, (i * 151 + 40) % 256, (i * 29 + 200) % 256]) for i in range(n))
        body += chunk(b"PLTE", palette)
        if trns:
            # Shorter than the palette: the entries it leaves out are opaque.
            body += chunk(b"tRNS", bytes([0, 128, 255, 7][: max(1, min(4, n - 1))]))
    elif trns and ct == 0:
        body += chunk(b"tRNS", struct.pack(">H", sample(ct, depth, 2, 1, 0)))
    elif trns and ct == 2:
        body += chunk(b"tRNS", struct.pack(">HHH", *(sample(ct, depth, 2, 1, c) for c in range(3))))
    data = zlib.compress(bytes(raw), 9)
    # The data in two IDAT chunks, so that the decoder joins them.
    half = len(data) // 2
    body += chunk(b"IDAT", data[:half]) + chunk(b"IDAT", data[half:]) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(body)


def main():
    out = sys.argv[1]
    for ct, depths in DEPTHS.items():
        for depth in depths:
            for interlace in (0, 1):
                for trns in ((False, True) if ct in (0, 2, 3) else (False,)):
                    name = "c%d_d%d%s%s.png" % (ct, depth, "_i" if interlace else "", "_t" if trns else "")
                    write_png(os.path.join(out, name), ct, depth, 13, 11, interlace, trns)
    # Interlaced pictures so small that some passes are empty.
    write_png(os.path.join(out, "tiny_1x1_i.png"), 6, 8, 1, 1, 1, False)
    write_png(os.path.join(out, "tiny_3x2_i.png"), 2, 8, 3, 2, 1, False)


if __name__ == "__main__":
    main()
