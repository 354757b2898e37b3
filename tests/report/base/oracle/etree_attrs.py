#!/usr/bin/env python3
"""An independent reader and writer for the report XML tests.

  etree_attrs.py attrs FILE      every element's path and attributes, as `tarmin-report xml attrs`
  etree_attrs.py generate SEED   a random tree written by ElementTree under the report header
"""
import random, sys
import xml.etree.ElementTree as ET

def printable(v):
    return v.replace('\\', '\\\\').replace('\r', '\\r').replace('\n', '\\n').replace('\t', '\\t')

def attrs(path):
    # ElementTree normalises raw line breaks in attributes, but references survive; our files
    # never hold raw ones.
    root = ET.parse(path).getroot()
    out = []
    def walk(e, p):
        out.append(p)
        for k, v in e.attrib.items():
            out.append('%s @%s=%s' % (p, k, printable(v)))
        for i, c in enumerate(list(e)):
            walk(c, '%s/%s[%d]' % (p, c.tag, i + 1))
    walk(root, '/' + root.tag)
    sys.stdout.write('\n'.join(out) + '\n')

def generate(seed):
    rnd = random.Random(seed)
    alphabet = ['a', 'Z', '"', '<', '>', '&', '\r', '\n', '\t', ' ', 'Ж', 'ё', '7', "'"]
    def value():
        return ''.join(rnd.choice(alphabet) for _ in range(rnd.randint(0, 12)))
    def build(depth):
        e = ET.Element(rnd.choice(['item', 'page', 'Memo', 'b']))
        for n in range(rnd.randint(0, 4)):
            e.set('%s%d' % (rnd.choice(['Name', 'Text', 'x', 'Left']), n), value())
        if depth < 3:
            for _ in range(rnd.randint(0, 3)):
                e.append(build(depth + 1))
        return e
    body = ET.tostring(build(0), encoding='unicode')
    sys.stdout.buffer.write(('<?xml version="1.0" encoding="utf-8" standalone="no"?>\n' + body).encode('utf-8'))

if sys.argv[1] == 'attrs':
    attrs(sys.argv[2])
else:
    generate(int(sys.argv[2]))
