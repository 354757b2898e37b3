#!/usr/bin/env python3
"""Element names and attribute pairs of `tarmin-report svg tree` against Python's ElementTree.

Usage: svg_tree_oracle.py TOOL EXCLUSIONS DIR...

Every *.svg below the folders is read by both. Names are compared with the prefixes as written
(ElementTree's {uri}local names are mapped back through the document's namespace declarations);
namespace declarations themselves are left out, since ElementTree does not report them as
attributes. Attribute values are compared after XML's attribute-value normalisation (each
line break or tab one blank) with blanks trimmed at both ends, as our reader trims them.
A file that differs must be listed in EXCLUSIONS ("path-suffix: reason"); a listed file that
no longer differs is reported too, so the list stays true.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

XML_NS = "http://www.w3.org/XML/1998/namespace"
ATTR_RE = re.compile(r' ([^\s=]+)="((?:[^"\\]|\\.)*)"')
UNESCAPE = {"\\": "\\", '"': '"', "r": "\r", "n": "\n", "t": "\t"}


def unescape(s):
    return re.sub(r"\\(.)", lambda m: UNESCAPE.get(m.group(1), m.group(1)), s)


def normalise(value):
    value = value.replace("\r\n", "\n")
    value = re.sub(r"[\r\n\t]", " ", value)
    return value.strip(" ")


def elementtree_nodes(path):
    # ElementTree keeps the namespace, not the prefix written; where a namespace has several
    # prefixes, the default one is taken (documents that write another are listed).
    prefixes = {XML_NS: ["xml"]}

    def name(qname):
        if qname.startswith("{"):
            uri, local = qname[1:].split("}", 1)
            known = prefixes.get(uri, ["?" + uri])
            prefix = "" if "" in known else known[0]
            return prefix + ":" + local if prefix else local
        return qname

    nodes = []
    depth = 0
    for event, item in ET.iterparse(path, events=("start", "end", "start-ns")):
        if event == "start-ns":
            prefix, uri = item
            prefixes.setdefault(uri, []).append(prefix)
        elif event == "start":
            attrs = [(name(k), normalise(v)) for k, v in item.attrib.items()]
            nodes.append((depth, name(item.tag), attrs))
            depth += 1
        else:
            depth -= 1
    return nodes


def our_trees(tool, paths):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([tool, "svg", "tree"] + paths, capture_output=True, env=env).stdout.decode("utf-8")
    trees = {}
    current = None
    for line in out.split("\n"):
        if line.startswith("# "):
            current = line[2:]
            trees[current] = []
            continue
        if not line or current is None:
            continue
        if line.startswith("! "):
            trees[current] = line[2:]
            continue
        if isinstance(trees[current], str):
            continue
        stripped = line.lstrip(" ")
        depth = (len(line) - len(stripped)) // 2
        head = stripped.split(" | ", 1)[0] if not stripped.startswith(("#text", "![CDATA[")) else stripped
        name = head.split(" ", 1)[0]
        if name in ("#text", "![CDATA["):
            continue
        attrs = [(k, normalise(unescape(v))) for k, v in ATTR_RE.findall(" " + head.split(" ", 1)[1])] if " " in head else []
        attrs = [(k, v) for k, v in attrs if k != "xmlns" and not k.startswith("xmlns:")]
        trees[current].append((depth, name, attrs))
    return trees


def first_difference(ours, theirs):
    if isinstance(ours, str):
        return "our reader: " + ours
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a != b:
            return "node %d: ours %r, ElementTree %r" % (i, a, b)
    if len(ours) != len(theirs):
        return "%d nodes, ElementTree %d" % (len(ours), len(theirs))
    return None


def main():
    tool, exclusions_path = sys.argv[1], sys.argv[2]
    folders = sys.argv[3:]
    exclusions = {}
    with open(exclusions_path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                suffix, reason = line.split(": ", 1)
                exclusions[suffix] = reason
    paths = []
    for folder in folders:
        if not os.path.isdir(folder):
            print("missing folder (scripts/deps.sh installs it): " + folder)
            return 1
        for root, _, files in os.walk(folder):
            paths += [os.path.join(root, f) for f in sorted(files) if f.endswith(".svg")]
    paths.sort()
    if not paths:
        print("no SVG files found")
        return 1
    trees = {}
    for i in range(0, len(paths), 200):
        trees.update(our_trees(tool, paths[i:i + 200]))
    failures = 0
    listed_seen = set()
    for path in paths:
        try:
            theirs = elementtree_nodes(path)
            diff = first_difference(trees.get(path, "no output"), theirs)
        except ET.ParseError as e:
            diff = "ElementTree: " + str(e)
        listed = next((s for s in exclusions if path.endswith(s)), None)
        if listed:
            listed_seen.add(listed)
            if diff is None:
                print("LISTED BUT EQUAL: %s (%s)" % (path, exclusions[listed]))
                failures += 1
        elif diff:
            print("DIFFERS: %s: %s" % (path, diff))
            failures += 1
    for suffix in exclusions:
        if suffix not in listed_seen:
            print("LISTED BUT NOT FOUND: " + suffix)
            failures += 1
    print("%d files compared, %d listed as differing, %d failures" % (len(paths), len(listed_seen), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
