#!/usr/bin/env python3
"""Matrices of SVG transform lists, written from the SVG 1.1 grammar of the transform attribute.

Reads one transform list per line on stdin and prints "a b c d e f" per line: the matrix
[a c e; b d f] that maps a point in the element's coordinates to its parent's.
"""
import math
import re
import sys

WSP = r"[ \t\r\n]"
NUMBER = r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?"
TRANSFORM = re.compile(r"(matrix|translate|scale|rotate|skewX|skewY)" + WSP + r"*\((" + r"[^)]*" + r")\)")
SEPARATOR = re.compile(r"^(?:" + WSP + r"+,?" + WSP + r"*|," + WSP + r"*)$")


def numbers(text):
    found = re.findall(NUMBER, text)
    rest = re.sub(NUMBER, " ", text)
    if rest.strip(" \t\r\n,"):
        raise ValueError("not a number list: " + text)
    return [float(n) for n in found]


def multiply(m, n):
    a1, b1, c1, d1, e1, f1 = m
    a2, b2, c2, d2, e2, f2 = n
    return (a1 * a2 + c1 * b2, b1 * a2 + d1 * b2, a1 * c2 + c1 * d2, b1 * c2 + d1 * d2,
            a1 * e2 + c1 * f2 + e1, b1 * e2 + d1 * f2 + f1)


def function_matrix(name, args):
    n = len(args)
    if name == "matrix" and n == 6:
        return tuple(args)
    if name == "translate" and n in (1, 2):
        return (1, 0, 0, 1, args[0], args[1] if n == 2 else 0)
    if name == "scale" and n in (1, 2):
        return (args[0], 0, 0, args[1] if n == 2 else args[0], 0, 0)
    if name == "rotate" and n in (1, 3):
        r = math.radians(args[0])
        rot = (math.cos(r), math.sin(r), -math.sin(r), math.cos(r), 0, 0)
        if n == 1:
            return rot
        cx, cy = args[1], args[2]
        return multiply(multiply((1, 0, 0, 1, cx, cy), rot), (1, 0, 0, 1, -cx, -cy))
    if name == "skewX" and n == 1:
        return (1, 0, math.tan(math.radians(args[0])), 1, 0, 0)
    if name == "skewY" and n == 1:
        return (1, math.tan(math.radians(args[0])), 0, 1, 0, 0)
    raise ValueError("bad arguments for %s: %r" % (name, args))


def compose(text):
    m = (1, 0, 0, 1, 0, 0)
    pos = 0
    text = text.strip(" \t\r\n")
    first = True
    while pos < len(text):
        match = TRANSFORM.search(text, pos)
        if not match:
            raise ValueError("not a transform list: " + text)
        between = text[pos:match.start()]
        if first and between:
            raise ValueError("text before the first transform: " + text)
        if not first and between and not SEPARATOR.match(between):
            raise ValueError("bad separator %r in %s" % (between, text))
        m = multiply(m, function_matrix(match.group(1), numbers(match.group(2))))
        pos = match.end()
        first = False
    return m


for line in sys.stdin:
    line = line.rstrip("\n")
    print(" ".join(repr(float(v)) for v in compose(line)))
