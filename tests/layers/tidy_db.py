#!/usr/bin/env python3
"""tidy_db.py BUILD_DIR OUT_DIR FILE...: what clang-tidy checks FILE... with, in OUT_DIR.

Writes OUT_DIR/compile_commands.json, OUT_DIR/batches and OUT_DIR/singles. A unity build
compiles its files in batches; a batch that holds any of the files is checked whole
(OUT_DIR/batches), with the command that compiles it: the headers every file of a batch
includes are then read and walked once, not once per file, which is most of the work of
checking a file. The files that no batch holds are checked alone (OUT_DIR/singles). The
options clang cannot take go from every command: the precompiled header (gcc made it) and the
warnings only gcc knows. A batch's files are included by their paths, which clang-tidy reports
findings in as it reports them in headers.
"""
import json
import os
import re
import sys

GCC_ONLY = re.compile(r" -include \S*cmake_pch\.hxx| -Winvalid-pch| -Wno-subobject-linkage| -Wunused-const-variable=1")
INCLUDE = re.compile(r'^#include "(.+)"\s*$')


def batch_members(path):
    with open(path, encoding="utf-8") as f:
        return [m.group(1) for m in map(INCLUDE.match, f) if m]


def main():
    build, out = sys.argv[1], sys.argv[2]
    wanted = [os.path.realpath(f) for f in sys.argv[3:]]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    result = []
    batch_of = {}
    for entry in entries:
        command = GCC_ONLY.sub("", entry["command"])
        source = entry["file"]
        result.append({"directory": entry["directory"], "file": source, "command": command})
        if "/Unity/unity_" in source and os.path.exists(source):
            for member in batch_members(source):
                batch_of.setdefault(os.path.realpath(member), source)
    batches = sorted({batch_of[f] for f in wanted if f in batch_of})
    singles = [f for f in wanted if f not in batch_of]
    with open(os.path.join(out, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1)
    for name, files in (("batches", batches), ("singles", singles)):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.writelines(path + "\n" for path in files)


if __name__ == "__main__":
    main()
