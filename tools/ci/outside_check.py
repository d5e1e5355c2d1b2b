#!/usr/bin/env python3
"""What a test run left or changed outside its own folders (run by .ci/run).

Usage:
  outside_check.py list LISTING HOME
      Writes into the file LISTING what lies in the folders every user writes
      in (/tmp, /dev/shm) and in the account's home HOME, with its settings,
      caches and data (~/.config, ~/.cache, ~/.local/share): each entry's kind,
      owner and mode, a file's size and time, a link's target.
  outside_check.py compare BEFORE AFTER [--owner UID] [--ignore PATH]...
      Names each entry that is new, changed or gone in AFTER against BEFORE,
      except below an ignored path (CI's own folder, the build's compiler
      cache); with --owner, in the folders every user writes in only the
      entries of that user (the run's account): what other processes of the
      machine do there is theirs. Exit status 1 when there is one, 0
      otherwise.

A test run keeps everything it makes in private roots of its own, made fresh
and removed at its end (tests/support/TestRoot.h, RunInOwnFolders.sh): CI
lists the folders before and after each of its runs and fails on what a run
left behind (a runtime folder of Qt's in /tmp, a test's folder) or changed
(Qt's settings of the account).
"""

import json
import os
import stat
import sys

# Each folder listed, with how many levels below it: the shared folders and
# the home one level (what a run puts there is new at that level), the
# settings and data whole, the caches two levels (a library's cache folder
# and its files).
def folders(home):
    return [
        ("/tmp", 1),
        ("/dev/shm", 1),
        (home, 1),
        (os.path.join(home, ".config"), 8),
        (os.path.join(home, ".cache"), 2),
        (os.path.join(home, ".local", "share"), 8),
    ]


def describe(path):
    """What an entry is, as compared: kind, owner and mode, and for a file its
    size and time, for a link its target. A folder's time changes with what
    is put into it and is left out: its entries are listed themselves."""
    status = os.lstat(path)
    mode = stat.S_IMODE(status.st_mode)
    if stat.S_ISDIR(status.st_mode):
        return "folder, owner %d, mode %04o" % (status.st_uid, mode)
    if stat.S_ISLNK(status.st_mode):
        return "link to %s, owner %d" % (os.readlink(path), status.st_uid)
    kind = "file" if stat.S_ISREG(status.st_mode) else "special file"
    return "%s, owner %d, mode %04o, %d bytes, written %d" % (
        kind, status.st_uid, mode, status.st_size, status.st_mtime_ns)


def walk(folder, levels, entries):
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        path = os.path.join(folder, name)
        try:
            entries[path] = describe(path)
        except OSError:
            continue  # gone meanwhile
        if levels > 1 and entries[path].startswith("folder"):
            walk(path, levels - 1, entries)


def list_entries(listing, home):
    entries = {}
    for folder, levels in folders(home):
        walk(folder, levels, entries)
    with open(listing, "w", encoding="utf-8") as file:
        json.dump(entries, file, indent=0, sort_keys=True)


def ignored_at(path, ignored):
    """Whether the entry is an ignored path, below one, or a folder on the way
    to one (a cache's folder the build made)."""
    return any(path == base or path.startswith(base.rstrip("/") + "/") or base.startswith(path + "/")
               for base in ignored)


SHARED = ("/tmp/", "/dev/shm/")


def owner_of(description):
    """The owner's number in an entry's description (describe)."""
    after = description.split("owner ", 1)
    return int(after[1].split(",", 1)[0]) if len(after) == 2 else None


def someone_elses(path, before, after, owner):
    """Whether the entry lies in a folder every user writes in and is, before
    and after, another user's than the run's account."""
    if owner is None or not path.startswith(SHARED):
        return False
    return all(owner_of(side[path]) != owner for side in (before, after) if path in side)


def compare(before_file, after_file, ignored, owner=None):
    with open(before_file, encoding="utf-8") as file:
        before = json.load(file)
    with open(after_file, encoding="utf-8") as file:
        after = json.load(file)
    found = []
    for path in sorted(set(before) | set(after)):
        if ignored_at(path, ignored) or someone_elses(path, before, after, owner):
            continue
        if path not in before:
            found.append("new: %s (%s)" % (path, after[path]))
        elif path not in after:
            found.append("gone: %s (was %s)" % (path, before[path]))
        elif before[path] != after[path]:
            found.append("changed: %s (was %s; now %s)" % (path, before[path], after[path]))
    if found:
        print("The run left or changed outside its own folders:")
        for line in found:
            print("  " + line)
        return 1
    return 0


def main(arguments):
    if len(arguments) == 3 and arguments[0] == "list":
        list_entries(arguments[1], arguments[2])
        return 0
    if len(arguments) >= 3 and arguments[0] == "compare":
        ignored = []
        owner = None
        rest = arguments[3:]
        while len(rest) >= 2 and rest[0] in ("--ignore", "--owner"):
            if rest[0] == "--owner":
                owner = int(rest[1])
            else:
                ignored.append(os.path.realpath(rest[1]) if os.path.exists(rest[1]) else rest[1])
                ignored.append(rest[1])
            rest = rest[2:]
        if not rest:
            return compare(arguments[1], arguments[2], ignored, owner)
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
