#!/usr/bin/env python3
"""Checks that no test makes anything outside its private root (run by CTest as shared_names_check).

Usage: sharednames.py [ROOT]   (ROOT: the repository root, default: two folders up)

Every test program works in a private root of its own (tests/support/TestRoot.h),
and so does every CTest entry that runs a program (tests/support/RunInOwnFolders.cpp):
what a test makes goes in a folder made fresh in it (FreshFolderInRoot,
FolderForEveryUser, RootTemporaryDir). A name in /tmp, /var/tmp, /dev/shm or
/run can be taken first by another user, who then leads the test's reads and
writes through her folder or link, and even a folder made fresh there lies
outside the root. So, in the sources of the tests, benchmarks and fuzz
targets and in the build's test entries:
  1. No path into one of those folders.
  2. No statement takes the system's temporary folder (TMPDIR,
     temp_directory_path, QDir::temp, QDir::tempPath, Qt's TempLocation,
     TemporaryFolderForEveryUser).
  3. No QTemporaryDir or QTemporaryFile without a pattern (it is made in the
     system's temporary folder), and none of GoogleTest's captures of a
     standard stream nor its death tests, which keep what they capture in
     /tmp (CapturedOutput keeps it in the root).
  4. Where the system's temporary folder is taken all the same (the root
     itself, a folder whose point is to lie outside it), only a pattern that
     mkdtemp or mktemp makes fresh (it ends in XXXXXX) is joined to it.
ALLOWED lists the exceptions to rules 1 to 3 and why each is one: paths that
are text alone (names the code converts, never opens), that lie in a folder
of the test's own laid over /tmp in a mount namespace of its own, or that
must lie outside the root.
Exit status 0 when every rule holds, 1 with one line per violation otherwise.
"""

import os
import re
import sys

FOLDERS = ["tests", "bench", "fuzz", "cmake"]
TOP_FILES = ["CMakeLists.txt"]
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".sh", ".cmake", ".txt", ".py")

# A path into a folder every user writes in.
SHARED = re.compile(r"(?<![\w.$-])/(?:tmp|var/tmp|dev/shm|run)(?=[/\"'\s:;)}]|$)")
# What takes the system's temporary folder, in code outside string literals.
TEMPORARY = re.compile(
    r"getenv\(TMPDIR\)|\$\{?TMPDIR|temp_directory_path|QDir::temp|QStandardPaths::TempLocation|TemporaryFolderForEveryUser")
# A QTemporaryDir or QTemporaryFile made without a pattern, in code outside
# string literals: a declaration without arguments, or an empty call.
QT_TEMPORARY = re.compile(r"\bQTemporary(?:Dir|File)\s*(?:\w+\s*(?:;|\{\s*\}|\(\s*\))|\(\s*\)|\{\s*\})")
# GoogleTest's captures of standard output and error, and the death tests
# that use them.
GTEST_CAPTURE = re.compile(r"\bCaptureStd(?:out|err)\b|\b(?:EXPECT|ASSERT)_(?:DEATH|DEATH_IF_SUPPORTED|EXIT)\b")
FRESH = "XXXXXX"
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')
# A literal that names a file or folder: one word, not a separator, a line
# end or a message.
NAME = re.compile(r'^"[/\w.%-]*\w[/\w.%-]*"$')

TEMPORARY_FOLDER = "the system's temporary folder"
QT_DEFAULT = "a QTemporaryDir or QTemporaryFile without a pattern"
CAPTURE = "GoogleTest's capture of a standard stream"

# (file, the shared path, TEMPORARY_FOLDER, QT_DEFAULT or CAPTURE) -> why it
# is no folder of a test's outside its root.
ALLOWED = {
    ("tests/ui/PathListDragDropTest.cpp", "/tmp"): "file names in drag-and-drop data, never opened",
    ("tests/qtbridge/FileHandlerNamesTest.cpp", "/tmp"): "names converted to Windows paths, never opened",
    ("tests/shim/qt/QtWin32FileEngineTest.cpp", "/tmp"): "a path Qt resolves as text",
    ("tests/shim/win32/DefaultRootTest.cpp", "/tmp"):
        "its children lay a folder of the test's own over /tmp in a mount namespace of their own",
    ("tests/io/GDictTextTest.cpp", "/tmp"): "a path as a text the dictionary format keeps, never opened",
    ("tests/support/OwnRoot.cpp", "/tmp"):
        "the folder below which mkdtemp makes a root where TMPDIR is not to be trusted",
    ("tests/support/TestRoot.cpp", TEMPORARY_FOLDER): "the folder below which mkdtemp makes the root",
    ("tests/support/TestRoot.h", TEMPORARY_FOLDER): "the folder below which mkdtemp makes the root",
    ("tests/support/TestRoot.cpp", "/dev/shm"):
        "a clean-up of the user's own files of the root's objects, through the folder's descriptor",
    ("tests/support/OwnRoot.cpp", TEMPORARY_FOLDER):
        "the folder below which mkdtemp makes a root, where no other user can change it",
    ("tests/support/OtherFileSystem.cpp", "/dev/shm"):
        "a fresh folder on another file system than the root's, for moves between file systems",
    ("tests/platform/FileSystemTrashTest.cpp", TEMPORARY_FOLDER):
        "a fresh folder outside the layer's root, which is the test's root",
    ("tests/shim/win32/PrivateTestRootTest.cpp", TEMPORARY_FOLDER):
        "tells where a program run by root makes its root, which the row checks",
    ("tests/qtbridge/zip/ZipArchiverTest.cpp", TEMPORARY_FOLDER):
        "keeps the setting of the temporary folder to give it back after pointing it into the test's own folder",
    ("bench/prefs_bench.cpp", QT_DEFAULT): "a benchmark, run outside the suite, with no root of its own",
    ("bench/zip_bench.cpp", QT_DEFAULT): "a benchmark, run outside the suite, with no root of its own",
}


def strip_comments(text, suffix):
    """The text without comments, each line kept in its place."""
    if suffix in (".sh", ".cmake", ".txt", ".py"):
        return re.sub(r"(^|\s)#.*", r"\1", text)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//.*", "", text)


def statements(text, suffix):
    """(line number, text) of each statement: up to ';' in C++, a line elsewhere."""
    if suffix not in (".h", ".hpp", ".cpp", ".cc", ".c"):
        return [(number, line) for number, line in enumerate(text.split("\n"), 1)]
    result = []
    start, line = 0, 1
    for match in re.finditer(r"[;{}]", text):
        piece = text[start:match.end()]
        result.append((line + piece[:len(piece) - len(piece.lstrip())].count("\n"), piece))
        line += piece.count("\n")
        start = match.end()
    result.append((line, text[start:]))
    return result


def check_file(root, relative):
    suffix = os.path.splitext(relative)[1]
    with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as file:
        text = strip_comments(file.read(), suffix)
    problems = []
    for number, statement in statements(text, suffix):
        where = "%s:%d" % (relative, number)
        shown = " ".join(statement.split())[:120]
        for match in SHARED.finditer(statement):
            if (relative, match.group(0)) not in ALLOWED:
                problems.append("%s: a path in %s, which other users write in: %s" % (where, match.group(0), shown))
                break
        code = STRING.sub('""', statement.replace('getenv("TMPDIR")', "getenv(TMPDIR)"))
        if TEMPORARY.search(code) and (relative, TEMPORARY_FOLDER) not in ALLOWED:
            problems.append("%s: %s, outside the test's root: %s" % (where, TEMPORARY_FOLDER, shown))
        if QT_TEMPORARY.search(code) and (relative, QT_DEFAULT) not in ALLOWED:
            problems.append("%s: %s, made in the system's temporary folder: %s" % (where, QT_DEFAULT, shown))
        if GTEST_CAPTURE.search(code) and (relative, CAPTURE) not in ALLOWED:
            problems.append("%s: %s, kept in /tmp (tests/support/CapturedOutput.h keeps it in the root): %s"
                            % (where, CAPTURE, shown))
        if TEMPORARY.search(code) and FRESH not in statement:
            names = [s for s in STRING.findall(statement) if NAME.match(s) and s != '"TMPDIR"']
            if names:
                problems.append("%s: a name joined to %s without mkdtemp: %s" % (where, TEMPORARY_FOLDER, names[0]))
    return problems


def files(root):
    for name in TOP_FILES:
        if os.path.exists(os.path.join(root, name)):
            yield name
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith(SUFFIXES):
                    yield os.path.relpath(os.path.join(base, name), root)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems = []
    for relative in files(root):
        problems.extend(check_file(root, relative))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
