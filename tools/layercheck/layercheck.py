#!/usr/bin/env python3
"""Checks the include directions of the source tree (run by CTest as layer_check).

Usage: layercheck.py [ROOT]   (ROOT: the repository root, default: two folders up)

The rules, written down in docs/ARCHITECTURE.md:
  1. A folder includes only itself and the folders below it (FOLDERS below).
  2. Inside the framework (core/, platform/, io/ and their win32/ folders):
     headers of core/ and io/ never include a win32/ header; no neutral header
     reaches <windows.h>, any other header of the Windows layer or a POSIX
     header, however indirectly; a win32/ header that code outside the win32/
     folders includes (a facade naming its implementation, the start-up) keeps
     Windows types out, so it reaches no Windows header either.
  3. No POSIX, glibc or Linux header, and no glibc-only call, outside shim/.
  4. The layer's internal headers (shim/*.h) and its test interface
     (Win32Shim*.h) are included by the layer alone; system code includes the
     layer's public Windows headers (<windows.h>, <shellapi.h>, ...). The host
     simulator registers its main window through shim/Win32ShimWindows.h.
  5. The plug-in's export dialog, page-adjustment panel, save-as tool and
     export action (plugin/GDQPU*, plugin/GDUX*, plugin/GDKT*) compile no host
     interface: no include chain of theirs reaches shim/host/ or the action
     component; the dialog options they share live in GDQPUDialogOptions.h.
Files that do not exist yet are not checked; the folders are globbed.
Exit status 0 when every rule holds, 1 with one line per violation otherwise.
"""

import os
import re
import sys

FRAMEWORK = ["core", "platform", "platform/win32", "io", "io/win32"]
BELOW_GEOMETRY = FRAMEWORK
BELOW_QTBRIDGE = BELOW_GEOMETRY + ["geometry"]
BELOW_ZIP = BELOW_QTBRIDGE + ["qtbridge"]
BELOW_UI = BELOW_ZIP + ["qtbridge/zip"]
BELOW_WIDGETS = BELOW_UI + ["ui"]
WIDGETS = "widgets/*"
BELOW_PLUGIN_PARTS = BELOW_WIDGETS + [WIDGETS, "shim/host"]

# Each source folder and the folders its files may include (besides itself).
# "widgets/*" stands for every widget set.
FOLDERS = {
    "shim/win32": [],
    # The host SDK runs on Windows: it includes the public Windows headers.
    "shim/host": [],
    # Qt's file engine over the Windows layer's paths.
    "shim/qt": ["shim/win32"],
    "core": ["platform", "platform/win32", "io", "io/win32"],
    "platform": ["core", "platform/win32", "io", "io/win32"],
    "platform/win32": ["core", "platform", "io", "io/win32"],
    "io": ["core", "platform", "platform/win32", "io", "io/win32"],
    "io/win32": ["core", "platform", "platform/win32", "io"],
    "geometry": BELOW_GEOMETRY,
    "qtbridge": BELOW_QTBRIDGE,
    "qtbridge/zip": BELOW_ZIP,
    "ui": BELOW_UI,
    WIDGETS: BELOW_WIDGETS + [WIDGETS],
    "plugin/host": BELOW_PLUGIN_PARTS,
    "plugin/printerlink": BELOW_PLUGIN_PARTS,
    "plugin": BELOW_PLUGIN_PARTS + ["plugin/host", "plugin/printerlink"],
    "shim/hostsim": BELOW_WIDGETS + [WIDGETS, "shim/host"],
    # The stand-in writes Relvox packages with the zip layer.
    "tools/printerprocessor": BELOW_UI + ["plugin/printerlink"],
    "tools/stringanalyzer": FRAMEWORK,
}

# The plug-in's dialog layer and the action component it must not compile.
DIALOG_LAYER_PREFIXES = ("GDQPU", "GDUX", "GDKT")
ACTION_COMPONENT = "GIDDQPActionComponent."

NEUTRAL_FRAMEWORK = {"core", "platform", "io"}
WINDOWS_FRAMEWORK = {"platform/win32", "io/win32"}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl")
HEADER_SUFFIXES = (".h", ".hpp", ".inl")

# POSIX, glibc and Linux headers: the platform is Windows, so only shim/ may
# see them.
POSIX_HEADERS = set("""
aio.h cpio.h dirent.h dlfcn.h fcntl.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h
iconv.h langinfo.h libgen.h monetary.h mqueue.h ndbm.h netdb.h nl_types.h
poll.h pthread.h pwd.h regex.h sched.h search.h semaphore.h spawn.h strings.h
stropts.h syslog.h tar.h termios.h trace.h ulimit.h unistd.h utime.h utmpx.h
wordexp.h execinfo.h cxxabi.h link.h elf.h malloc.h alloca.h features.h
endian.h byteswap.h error.h err.h getopt.h mntent.h ifaddrs.h xlocale.h
ucontext.h shadow.h paths.h utmp.h argp.h sysexits.h values.h mcheck.h
""".split())
POSIX_PREFIXES = ("sys/", "bits/", "linux/", "asm/", "gnu/", "arpa/",
                  "netinet/", "net/", "ext/")
# Calls that exist only in POSIX or glibc, and the environment (the system's
# own code reads no environment variable).
POSIX_CALLS = re.compile(
    r"(?<![\w:.>])(memmem|uselocale|newlocale|freelocale|backtrace|"
    r"backtrace_symbols|dladdr|dlopen|dlsym|realpath|__cxa_demangle|getenv|"
    r"secure_getenv|setenv|putenv|strcasecmp|strncasecmp)\s*\(")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
LINE_COMMENT = re.compile(r"//[^\n]*")
BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')


def folder_of(path):
    """The source folder a repository-relative path belongs to, or None."""
    parts = path.split("/")
    for depth in (2, 1):
        folder = "/".join(parts[:depth])
        if len(parts) > depth:
            if depth == 2 and parts[0] == "widgets":
                return WIDGETS
            if folder in FOLDERS:
                return folder
    return None


def folder_matches(folder, allowed):
    return folder == allowed or (allowed == WIDGETS and folder.startswith("widgets/"))


class Tree:
    def __init__(self, root):
        self.root = root
        self.layer_include = os.path.join(root, "shim", "win32", "include")
        self.layer_testapi = os.path.join(root, "shim", "win32", "testapi")
        self.includes = {}

    def exists(self, rel):
        return os.path.isfile(os.path.join(self.root, rel))

    def read_includes(self, rel):
        """[(line, kind, name, resolved)] of a file; resolved is a repository
        path, "layer:<name>" for the Windows layer's headers, or None."""
        if rel in self.includes:
            return self.includes[rel]
        result = []
        with open(os.path.join(self.root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            kind, name = match.group(1), match.group(2)
            result.append((line, kind, name, self.resolve(rel, kind, name)))
        self.includes[rel] = result
        return result

    def resolve(self, rel, kind, name):
        if kind == '"':
            local = os.path.normpath(os.path.join(os.path.dirname(rel), name))
            if self.exists(local):
                return local
            if self.exists(name):
                return name
        if os.path.isfile(os.path.join(self.layer_include, name)) or \
                os.path.isfile(os.path.join(self.layer_testapi, name)):
            return "layer:" + name
        if kind == '"' and self.exists(name):
            return name
        return None


def is_posix(name):
    return name in POSIX_HEADERS or name.startswith(POSIX_PREFIXES)


def is_layer_internal(name):
    base = os.path.basename(name)
    return name.startswith("shim/") and not name.startswith("shim/host/") \
        and not name.startswith("shim/hostsim/") or base.startswith("Win32Shim")


def source_files(root):
    for top in ("core", "platform", "io", "geometry", "qtbridge", "ui", "widgets",
                "plugin", "shim", "tools"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    rel = os.path.relpath(os.path.join(folder, name), root)
                    if folder_of(rel) is not None:
                        yield rel


def code_only(text):
    text = BLOCK_COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    text = LINE_COMMENT.sub("", text)
    return STRING.sub('""', text)


def check(root):
    tree = Tree(root)
    violations = []
    files = list(source_files(root))

    def report(rel, line, message):
        violations.append("%s:%d: %s" % (rel, line, message))

    for rel in files:
        folder = folder_of(rel)
        in_shim = folder.startswith("shim/")
        is_header = rel.endswith(HEADER_SUFFIXES)
        for line, kind, name, target in tree.read_includes(rel):
            if not in_shim and is_posix(name):
                report(rel, line, "includes the POSIX/glibc header <%s>; only shim/ may" % name)
                continue
            if target is None:
                continue
            if target.startswith("layer:"):
                # The host simulator is the host program that registers its
                # main window through the layer's window registration, and
                # keeps its own file work out of the layer's test faults.
                host_tool = folder == "shim/hostsim" and name in ("shim/Win32ShimWindows.h",
                                                                  "shim/Win32ShimFaults.h")
                if folder not in ("shim/win32", "shim/qt") and is_layer_internal(name) and not host_tool:
                    report(rel, line, "includes the Windows layer's own header \"%s\"; "
                           "include the Windows header that declares the call" % name)
                elif folder in NEUTRAL_FRAMEWORK and is_header:
                    report(rel, line, "neutral header includes the Windows header <%s>; "
                           "keep Windows types in the implementation" % name)
                continue
            target_folder = folder_of(target)
            if target_folder is None or target_folder == folder:
                continue
            if target_folder == "shim/win32" and folder != "shim/win32":
                report(rel, line, "includes the Windows layer's source \"%s\"" % name)
                continue
            if not any(folder_matches(target_folder, a) for a in FOLDERS[folder]):
                report(rel, line, "%s/ may not include %s/ (\"%s\"): the direction is "
                       "upper folders over lower ones" % (folder, target_folder, name))
                continue
            if target_folder in WINDOWS_FRAMEWORK and folder not in WINDOWS_FRAMEWORK:
                if folder in ("core", "io") and is_header:
                    report(rel, line, "neutral %s/ header includes the Windows implementation "
                           "\"%s\"; go through its neutral facade" % (folder, name))
                    continue
                chain = reaches_windows(tree, target)
                if chain:
                    report(rel, line, "includes the Windows implementation \"%s\", which makes "
                           "it compile %s (via %s): keep Windows types out of that header "
                           "(opaque storage) or go through the neutral facade"
                           % (name, chain[-1], " -> ".join(chain[:-1])))

        if not in_shim:
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                text = code_only(f.read())
            for match in POSIX_CALLS.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                report(rel, line, "calls %s(), a POSIX/glibc or environment call outside shim/"
                       % match.group(1))

    # The dialog layer of the plug-in: no host interface, however indirectly.
    for rel in files:
        if folder_of(rel) != "plugin" or not os.path.basename(rel).startswith(DIALOG_LAYER_PREFIXES):
            continue
        chain = reaches(tree, rel, lambda target: target.startswith("shim/host/")
                        or os.path.basename(target).startswith(ACTION_COMPONENT))
        if chain:
            report(rel, 1, "the plug-in's dialog layer compiles a host interface (via %s); "
                   "include the dialog options, not the action component" % " -> ".join(chain))

    # Neutral framework headers: nothing Windows or POSIX, however indirectly.
    for rel in files:
        if folder_of(rel) not in NEUTRAL_FRAMEWORK or not rel.endswith(HEADER_SUFFIXES):
            continue
        chain = reaches_windows(tree, rel)
        if chain:
            report(rel, 1, "neutral header makes its includers compile %s (via %s)"
                   % (chain[-1], " -> ".join(chain[:-1])))
    return violations


def reaches(tree, start, wanted):
    """The include chain from start to the first repository file for which
    wanted(path) holds, or None."""
    seen = {start}
    stack = [(start, [start])]
    while stack:
        rel, chain = stack.pop()
        for _, _, _, target in tree.read_includes(rel):
            if target is None or target.startswith("layer:") or target in seen:
                continue
            if wanted(target):
                return chain + [target]
            seen.add(target)
            stack.append((target, chain + [target]))
    return None


def reaches_windows(tree, start):
    """The include chain from start to the first Windows or POSIX header, or None."""
    seen = {start}
    stack = [(start, [start])]
    while stack:
        rel, chain = stack.pop()
        for _, kind, name, target in tree.read_includes(rel):
            if is_posix(name):
                return chain + ["<%s>" % name]
            if target is None:
                continue
            if target.startswith("layer:"):
                return chain + ["<%s>" % name]
            if target not in seen:
                seen.add(target)
                stack.append((target, chain + [target]))
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else \
        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    violations = check(os.path.abspath(root))
    for violation in violations:
        print(violation)
    if violations:
        print("layer check: %d violation(s); the rules are in docs/ARCHITECTURE.md"
              % len(violations))
        return 1
    print("layer check: every include follows the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main())
