#!/usr/bin/env python3
"""Writes pictures.qv3: a report whose title band holds two picture views, "Drawing" with
drawing.svg and "Mark" with mark.gif. Each view's Picture.PropData is the record list
Data = (class name as a short string, then the picture's own "Data": a 32-bit little-endian
count and the bytes; for SVG the source as UTF-8 with a byte-order mark and CR LF line ends)
followed by the end-of-list byte, in upper-case hexadecimal.

usage: make_template.py (run in this folder)"""
import struct


def prop_data(class_name, data):
    payload = bytes([len(class_name)]) + class_name.encode("latin-1") + struct.pack("<i", len(data)) + data
    record = bytes([4]) + b"Data" + bytes([3]) + struct.pack("<I", len(payload)) + payload
    return (record + b"\0").hex().upper()


def svg_data(name):
    text = open(name, encoding="utf-8").read().replace("\r\n", "\n")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return b"\xef\xbb\xbf" + "".join(line + "\r\n" for line in lines).encode("utf-8")


def main():
    drawing = prop_data("TqnvSVGGraphic", svg_data("drawing.svg"))
    mark = prop_data("TqnvGIFGraphic", open("mark.gif", "rb").read())
    with open("pictures.qv3", "w", encoding="utf-8", newline="\r\n") as out:
        out.write(f"""<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TqnvReportTitle Name="ReportTitle1" Height="200" Left="0" Top="20" Width="793">
      <TqnvPictureView Name="Drawing" Left="20" Top="10" Width="200" Height="120" Picture.PropData="{drawing}"/>
      <TqnvPictureView Name="Mark" Left="260" Top="10" Width="80" Height="60" Picture.PropData="{mark}"/>
    </TqnvReportTitle>
  </TqnvReportPage>
</TqnvReport>
""")


if __name__ == "__main__":
    main()
