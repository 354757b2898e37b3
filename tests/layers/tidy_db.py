#!/usr/bin/env python3
"""tidy_db.py BUILD_DIR OUT_DIR: writes OUT_DIR/compile_commands.json for clang-tidy.

A unity build's database lists its batches, not the files in them, and clang-tidy then
guesses a file's flags from whichever neighbour it finds, which differs between build types.
Here every file of a batch gets the batch's own command, so each file is checked with the
flags of the target that compiles it. The options clang cannot take go too: the precompiled
header (gcc made it) and the warnings only gcc knows.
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
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    result = []
    for entry in entries:
        command = GCC_ONLY.sub("", entry["command"])
        batch = entry["file"]
        if "/Unity/unity_" in batch and os.path.exists(batch):
            for member in batch_members(batch):
                result.append({"directory": entry["directory"], "file": member,
                               "command": command.replace(batch, member)})
        else:
            result.append({"directory": entry["directory"], "file": batch, "command": command})
    with open(os.path.join(out, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
