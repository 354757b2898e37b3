#!/usr/bin/env python3
"""Writes progressive.jpg, a 16 x 16 progressive JPEG (cjpeg -progressive of a small
gradient), the seed of the tests' JPEGs with too many scans; and, on request, the large hostile
SVG pictures the measurements use, which are not kept here:

  make_svg_images.py                          progressive.jpg, in this folder
  make_svg_images.py scans OUT.svg N W        an SVG whose one <image> is a W x W white
                                              progressive JPEG with its last scan repeated up to
                                              N scans
  make_svg_images.py uses OUT.svg N W         an SVG whose one <image> is a W x W white JPEG
                                              shown by N <use> elements
  make_svg_images.py template OUT.qv3 SVG     a template whose picture view holds SVG

Each repeated scan is a few bytes of the file and a whole pass of a decoder; each use of the
image decoded again is W x W pixels more held."""
import base64
import struct
import subprocess
import sys
import tempfile


def ppm(width, white=False):
    if white:
        pixels = b"\xff" * (3 * width * width)
    else:
        pixels = bytes(v for y in range(width) for x in range(width)
                       for v in ((x * 16) % 256, (y * 16) % 256, ((x + y) * 8) % 256))
    return b"P6 %d %d 255\n" % (width, width) + pixels


def cjpeg(width, progressive, white=False):
    with tempfile.NamedTemporaryFile(suffix=".ppm") as source:
        source.write(ppm(width, white))
        source.flush()
        args = ["cjpeg"] + (["-progressive"] if progressive else []) + [source.name]
        return subprocess.run(args, check=True, capture_output=True).stdout


def with_scans(jpeg, scans):
    """The last scan repeated until the file holds `scans` scans (a scan runs from its marker to
    the next one that is not a restart; markers never occur inside coded data)."""
    last = jpeg.rindex(b"\xff\xda")
    scan = jpeg[last:-2]
    has = jpeg.count(b"\xff\xda")
    return jpeg[:last] + scan * (1 + scans - has) + jpeg[-2:]


def svg(width, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{width}" height="{width}">{body}</svg>\n')


def image(jpeg, width, extra=""):
    uri = "data:image/jpeg;base64," + base64.b64encode(jpeg).decode("ascii")
    return f'<image {extra}width="{width}" height="{width}" xlink:href="{uri}"/>'


def prop_data(class_name, data):
    payload = bytes([len(class_name)]) + class_name.encode("latin-1") + struct.pack("<i", len(data)) + data
    record = bytes([4]) + b"Data" + bytes([3]) + struct.pack("<I", len(payload)) + payload
    return (record + b"\0").hex().upper()


def template(out, svg_file):
    text = open(svg_file, encoding="utf-8").read().replace("\r\n", "\n")
    data = b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8")
    with open(out, "w", encoding="utf-8") as f:
        f.write(f"""<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvReportTitle Name="Title" Height="400" Left="0" Top="20" Width="718.1107">
      <TqnvPictureView Name="Drawing" Left="0" Top="0" Width="400" Height="400" Picture.PropData="{prop_data("TqnvSVGGraphic", data)}"/>
    </TqnvReportTitle>
  </TqnvReportPage>
</TqnvReport>
""")


def main():
    if len(sys.argv) == 1:
        with open("progressive.jpg", "wb") as f:
            f.write(cjpeg(16, True))
        return
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "template":
        template(out, sys.argv[3])
        return
    count, width = int(sys.argv[3]), int(sys.argv[4])
    if kind == "scans":
        body = image(with_scans(cjpeg(width, True, white=True), count), width)
    else:
        uses = "".join(f'<use xlink:href="#i" x="{k % 10}" y="{k // 10}"/>' for k in range(count))
        shown = image(cjpeg(width, False, white=True), width, extra='id="i" ')
        body = f"<defs>{shown}</defs>{uses}"
    with open(out, "w", encoding="utf-8") as f:
        f.write(svg(width, body))


if __name__ == "__main__":
    main()
