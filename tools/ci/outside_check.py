#!/usr/bin/env python3
"""What a test run left or changed outside its own folders (run by .ci/run).

Usage:
  outside_check.py list LISTING HOME [--shared FOLDER]... [--ignore PATH]...
      Writes into the file LISTING what lies in the folders every user writes
      in (/tmp and /dev/shm, or the folders --shared names) and in the system's
      temporary folder (TMPDIR) when it is set, each one level deep (what a
      run puts there is new at that level), and in the account's home HOME at
      every depth: each entry's kind, owner and mode, a file's size and time,
      a link's target. Links are listed, never followed; a folder that cannot
      be read is listed without its entries. Below an ignored path nothing is
      listed.
  outside_check.py compare BEFORE AFTER [--owner UID] [--ignore PATH]...
      Names each entry that is new, changed or gone in AFTER against BEFORE,
      except below an ignored path (CI's own folder, what the build is meant
      to write in the home: .ci/run names each with its reason); with --owner,
      in the folders every user writes in only the entries of that user (the
      run's account): what other processes of the machine do there is theirs.
      A root of an ended test program or entry gone from them is not named:
      each run removes those of its account. Exit status 1 when there is
      one, 0 otherwise.

A test run keeps everything it makes in private roots of its own, made fresh
and removed at its end (tests/support/TestRoot.h, OwnRoot.h): CI lists the
folders before and after each of its runs and fails on what a run left behind
(a runtime folder of Qt's in /tmp, a test's root in TMPDIR) or changed (Qt's
settings of the account, a file deep in the home).
"""

import json
import os
import stat
import sys

SHARED = ["/tmp", "/dev/shm"]


def shared_folders(named):
    """The folders listed one level deep: those every user writes in, and the
    system's temporary folder where TMPDIR names one."""
    folders = list(named)
    temporary = os.environ.get("TMPDIR", "")
    if temporary and os.path.isdir(temporary):
        folders.append(os.path.realpath(temporary))
    return folders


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


def walk(folder, levels, entries, ignored):
    """Lists the folder's entries into entries, and those of its folders to
    the depth given (None: every depth)."""
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        path = os.path.join(folder, name)
        if ignored_at(path, ignored, below_only=True):
            continue
        try:
            entries[path] = describe(path)
        except OSError:
            continue  # gone meanwhile
        if (levels is None or levels > 1) and entries[path].startswith("folder"):
            walk(path, None if levels is None else levels - 1, entries, ignored)


def list_entries(listing, home, shared, ignored):
    entries = {}
    folders = shared_folders(shared)
    for folder in folders:
        walk(folder, 1, entries, ignored)
    walk(home, None, entries, ignored)
    with open(listing, "w", encoding="utf-8") as file:
        json.dump({"shared": folders, "entries": entries}, file, indent=0, sort_keys=True)


def ignored_at(path, ignored, below_only=False):
    """Whether the entry is an ignored path, below one, or (unless below_only)
    a folder on the way to one (a cache's folder the build made)."""
    return any(path == base or path.startswith(base.rstrip("/") + "/") or
               (not below_only and base.startswith(path + "/"))
               for base in ignored)


def owner_of(description):
    """The owner's number in an entry's description (describe)."""
    after = description.split("owner ", 1)
    return int(after[1].split(",", 1)[0]) if len(after) == 2 else None


def someone_elses(path, before, after, owner, shared):
    """Whether the entry lies in a folder every user writes in and is, before
    and after, another user's than the run's account."""
    if owner is None or os.path.dirname(path) not in shared:
        return False
    return all(owner_of(side[path]) != owner for side in (before, after) if path in side)


# The roots of test programs and program entries: each run removes those of
# the account's ended programs that it finds in the folder where it makes its
# own (tests/support/OwnRoot.h), so one of them gone is the run's work, not a
# change it made.
ROOT_STEMS = ("win32shim-test-", "win32shim-entry-")


def ended_root(path, shared):
    """Whether the entry is such a root in a folder listed one level deep,
    or lies below one (where that folder lies in the home)."""
    while path not in ("", "/"):
        if os.path.dirname(path) in shared and os.path.basename(path).startswith(ROOT_STEMS):
            return True
        path = os.path.dirname(path)
    return False


def compare(before_file, after_file, ignored, owner=None):
    with open(before_file, encoding="utf-8") as file:
        before = json.load(file)
    with open(after_file, encoding="utf-8") as file:
        after = json.load(file)
    shared = set(before["shared"]) | set(after["shared"])
    before, after = before["entries"], after["entries"]
    found = []
    for path in sorted(set(before) | set(after)):
        if ignored_at(path, ignored) or someone_elses(path, before, after, owner, shared):
            continue
        if path not in before:
            found.append("new: %s (%s)" % (path, after[path]))
        elif path not in after:
            if ended_root(path, shared):
                continue
            found.append("gone: %s (was %s)" % (path, before[path]))
        elif before[path] != after[path]:
            found.append("changed: %s (was %s; now %s)" % (path, before[path], after[path]))
    if found:
        print("The run left or changed outside its own folders:")
        for line in found:
            print("  " + line)
        return 1
    return 0


def options(rest, names):
    """The values of the options given (each a list, in order), or None when
    something else is given."""
    values = {name: [] for name in names}
    while len(rest) >= 2 and rest[0] in values:
        values[rest[0]].append(rest[1])
        rest = rest[2:]
    return None if rest else values


def ignored_paths(values):
    """Each ignored path as given and as its real path."""
    ignored = []
    for path in values:
        ignored.append(path)
        if os.path.exists(path):
            ignored.append(os.path.realpath(path))
    return ignored


def main(arguments):
    if len(arguments) >= 3 and arguments[0] == "list":
        values = options(arguments[3:], ("--shared", "--ignore"))
        if values is not None:
            list_entries(arguments[1], arguments[2], values["--shared"] or SHARED, ignored_paths(values["--ignore"]))
            return 0
    if len(arguments) >= 3 and arguments[0] == "compare":
        values = options(arguments[3:], ("--owner", "--ignore"))
        owners = values["--owner"] if values is not None else []
        if values is not None and len(owners) <= 1 and all(owner.isdecimal() for owner in owners):
            owner = int(owners[0]) if owners else None
            return compare(arguments[1], arguments[2], ignored_paths(values["--ignore"]), owner)
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
