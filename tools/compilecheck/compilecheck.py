#!/usr/bin/env python3
"""Compiles every source file of the system on its own (syntax only).

The libraries are built as unity batches: a file that forgets an include
still compiles there when an earlier file of its batch brought the header in,
and adding a file can move that earlier file elsewhere. This check takes the
build's compile_commands.json, opens every unity batch into its files and
compiles each file by itself with its target's flags, without a precompiled
header.

    compilecheck.py <build folder> [jobs [path prefix...]]

Prints the first errors of every file that does not compile alone and exits
1 when there is any. Files the build compiles one by one already (benchmarks,
fuzz targets, test programs when G_TEST_UNITY is off) need no second pass.
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

INCLUDE = re.compile(r'^#include "(.+)"\s*$')


def sources_of(entry):
    """The checkout's files a unity batch compiles (none for an entry of one file)."""
    path = entry["file"]
    if "/Unity/unity_" not in path:
        return []
    with open(path, encoding="utf-8") as batch:
        return [m.group(1) for m in map(INCLUDE.match, batch) if m]


def alone_command(entry, source):
    """The entry's compiler command for one source, syntax only, without a precompiled header."""
    words = shlex.split(entry["command"])
    result = []
    skip = False
    for i, word in enumerate(words):
        if skip:
            skip = False
            continue
        if word in ("-o", "-c", "-include"):
            if word == "-include" and not words[i + 1].endswith(("cmake_pch.hxx", "cmake_pch.h")):
                result += [word, words[i + 1]]
            skip = True
            continue
        if word == "-Winvalid-pch" or word.startswith("-fpch"):
            continue
        result.append(word)
    return result + ["-fsyntax-only", source]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    only = tuple(sys.argv[3:])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as file:
        entries = json.load(file)
    work = []
    for entry in entries:
        for source in sources_of(entry):
            relative = os.path.relpath(source, root)
            if relative.startswith(".."):
                continue
            if not os.path.exists(source) or "_autogen" in source:
                continue
            if only and not relative.startswith(only):
                continue
            work.append((relative, entry["directory"], alone_command(entry, source)))

    def compile_alone(item):
        relative, directory, command = item
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return relative, run.returncode, run.stderr

    failures = 0
    with ThreadPoolExecutor(jobs) as pool:
        for relative, code, errors in pool.map(compile_alone, work):
            if code != 0:
                failures += 1
                first = [line for line in errors.splitlines() if "error" in line][:5]
                print(relative + ":\n  " + "\n  ".join(first))
    print(f"{len(work)} files compiled alone, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
