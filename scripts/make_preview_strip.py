#!/usr/bin/env python3
"""Draws the preview tool bar's glyph strip (28 x 2 cells of 16 x 16, 24-bit BMP) and packs it
as the gzip member the report engine unpacks: file name "1", MTIME holding the Adler-32 of the
bitmap (big-endian). Usage: make_preview_strip.py OUT_BMP OUT_GZ"""
import gzip, io, struct, sys, zlib

W, H, CELL = 448, 32, 16
BG = (255, 0, 255)  # the strip's transparent colour (its bottom-left pixel)
px = [[BG] * W for _ in range(H)]

def cell(i):
    return (i % 28) * CELL, (i // 28) * CELL

def put(i, x, y, c):
    ox, oy = cell(i)
    if 0 <= x < CELL and 0 <= y < CELL:
        px[oy + y][ox + x] = c

def rect(i, x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                put(i, x, y, c)
            elif fill:
                put(i, x, y, fill)

def line(i, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(n + 1):
        put(i, round(x0 + (x1 - x0) * k / n), round(y0 + (y1 - y0) * k / n), c)

def tri(i, pts, c):
    (ax, ay), (bx, by), (cx, cy) = pts
    for y in range(CELL):
        for x in range(CELL):
            d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
            d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
            d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
            neg = d1 < 0 or d2 < 0 or d3 < 0
            pos = d1 > 0 or d2 > 0 or d3 > 0
            if not (neg and pos):
                put(i, x, y, c)

def circle(i, cx, cy, r, c):
    for y in range(CELL):
        for x in range(CELL):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if abs(d - r) < 0.6:
                put(i, x, y, c)

K, G, B, R, Y, D, WH = (0, 0, 0), (0, 128, 0), (0, 0, 160), (200, 0, 0), (240, 200, 0), (96, 96, 96), (255, 255, 255)

def page(i, x0=3, y0=1, x1=12, y1=14):
    rect(i, x0, y0, x1, y1, D, WH)

def magnifier(i):
    circle(i, 6, 6, 4, K)
    line(i, 9, 9, 14, 14, K)
    line(i, 10, 9, 14, 13, K)

# 0 open, 1 save, 2 print
rect(0, 1, 5, 14, 13, (160, 120, 0), Y); line(0, 1, 4, 6, 4, (160, 120, 0))
rect(1, 2, 2, 13, 13, B, (80, 80, 200)); rect(1, 5, 2, 10, 6, D, WH); rect(1, 5, 9, 10, 13, D, D)
rect(2, 4, 1, 11, 6, D, WH); rect(2, 1, 6, 14, 11, K, (180, 180, 180)); rect(2, 4, 10, 11, 14, D, WH)
# 4 find, 15 zoom in, 16 zoom out
magnifier(4)
magnifier(15); line(15, 4, 6, 8, 6, K); line(15, 6, 4, 6, 8, K)
magnifier(16); line(16, 4, 6, 8, 6, K)
# 5 thumbnails, 7 page settings, 12 outline
for gx in (2, 9):
    for gy in (2, 9):
        rect(5, gx, gy, gx + 4, gy + 4, D, WH)
page(7); rect(7, 5, 3, 10, 12, B)
for yy in (2, 6, 10):
    rect(12, 1, yy, 3, yy + 2, K, G)
line(12, 5, 3, 14, 3, D); line(12, 7, 7, 14, 7, D); line(12, 7, 11, 14, 11, D); line(12, 2, 5, 2, 11, K)
# 8 first, 9 prior, 10 next, 11 last
tri(8, ((11, 3), (11, 12), (5, 7)), B); line(8, 4, 3, 4, 12, B)
tri(9, ((10, 3), (10, 12), (5, 7)), B)
tri(10, ((5, 3), (5, 12), (10, 7)), B)
tri(11, ((4, 3), (4, 12), (10, 7)), B); line(11, 11, 3, 11, 12, B)
# 13 collapse, 14 expand
rect(13, 3, 3, 12, 12, D, WH); line(13, 5, 7, 10, 7, K)
rect(14, 3, 3, 12, 12, D, WH); line(14, 5, 7, 10, 7, K); line(14, 7, 5, 7, 10, K)
# 21 designer (pencil), 22 full screen, 23 e-mail, 24 PDF, 25 highlight
line(21, 3, 13, 12, 4, K); line(21, 4, 13, 13, 4, Y); line(21, 3, 12, 12, 3, K)
for (x, y, dx, dy) in ((1, 1, 1, 1), (14, 1, -1, 1), (1, 14, 1, -1), (14, 14, -1, -1)):
    line(22, x, y, x + 4 * dx, y, K); line(22, x, y, x, y + 4 * dy, K)
rect(23, 1, 3, 14, 12, D, WH); line(23, 1, 3, 7, 8, D); line(23, 14, 3, 8, 8, D)
page(24); rect(24, 3, 9, 12, 13, R, R)
rect(25, 2, 5, 13, 10, K, Y)
# 26 copy, 27 paste
page(26, 1, 1, 9, 11); page(26, 6, 4, 14, 14)
rect(27, 2, 2, 13, 14, (120, 80, 0), (200, 160, 80)); rect(27, 5, 1, 10, 3, K, D); page(27, 6, 6, 12, 14)
# 31, 32, 33 sort orders
for i, widths in ((31, (4, 7, 10)), (32, (10, 7, 4)), (33, (7, 10, 4))):
    for k, w in enumerate(widths):
        line(i, 2, 3 + 4 * k, 2 + w, 3 + 4 * k, K)
# 34 save all tabs
rect(34, 1, 1, 10, 10, B, (80, 80, 200)); rect(34, 5, 5, 14, 14, B, (80, 80, 200))
# 35 load a linked object's content: a raised button, an arrow down into a tray
rect(35, 0, 0, 15, 15, D, (212, 208, 200)); line(35, 1, 1, 14, 1, WH); line(35, 1, 1, 1, 14, WH)
rect(35, 6, 3, 9, 6, G, G); tri(35, ((3, 7), (12, 7), (7.5, 11.5)), G)
line(35, 3, 12, 12, 12, K); line(35, 3, 10, 3, 12, K); line(35, 12, 10, 12, 12, K)

def bmp():
    row = W * 3
    data = bytearray()
    for y in range(H - 1, -1, -1):
        for x in range(W):
            r, g, b = px[y][x]
            data += bytes((b, g, r))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    assert row % 4 == 0
    return head + info + bytes(data)

def member(data):
    out = io.BytesIO()
    with gzip.GzipFile(filename='1', mode='wb', fileobj=out, mtime=0) as f:
        f.write(data)
    raw = bytearray(out.getvalue())
    raw[4:8] = struct.pack('>I', zlib.adler32(data))
    return bytes(raw)

data = bmp()
open(sys.argv[1], 'wb').write(data)
open(sys.argv[2], 'wb').write(member(data))
