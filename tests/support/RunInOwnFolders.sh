#!/bin/sh
# Runs a program of the build that a CTest entry starts outside a test
# program as the test programs run (tests/support/TestRoot.h): in a folder of
# its own, made fresh below the system's temporary folder (TMPDIR, else /tmp)
# and removed when the program ends. The folder is the program's root of the
# Windows layer (WIN32SHIM_ROOT, drive C: in it) and holds a home of its own
# (HOME, with the XDG folders of settings, caches and data), where Qt and
# fontconfig keep what they keep for their user, and its runtime folder
# (XDG_RUNTIME_DIR, mode 0700), which Qt would otherwise make in the
# temporary folder, where it outlives the run. The exit code is the
# program's.
#
#   RunInOwnFolders.sh <program> [<argument>...]
folder=$(mktemp -d "${TMPDIR:-/tmp}/win32shim-entry-XXXXXX") || exit 70
trap 'rm -rf "$folder"' EXIT
# Ctrl-C or CTest's end of the entry ends the program, then this script,
# which removes the folder on its way out.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
home="$folder/home"
mkdir -m 0755 "$folder/drive_c" || exit 70
mkdir -m 0700 "$home" "$home/.config" "$home/.cache" "$home/.local" "$home/.local/share" "$folder/runtime" || exit 70
export WIN32SHIM_ROOT="$folder" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$folder/runtime"
"$@"
