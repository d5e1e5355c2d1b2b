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
#
# The temporary folder is taken only where no other user can change what it
# holds (the caller's or root's, and others may not write in it, or only
# with the sticky bit): else /tmp. A folder's name holds the process id of
# the script that made it, so that what an entry killed outright (CTest's
# time-out) left is removed by the next entry of the same user.
base=${TMPDIR:-/tmp}
owner_and_mode=$(stat -L -c '%u %a' "$base" 2>/dev/null) || base=/tmp
if [ "$base" != /tmp ]; then
    owner=${owner_and_mode% *}
    mode=${owner_and_mode#* }
    others=$(( 0$mode & 022 ))
    sticky=$(( 0$mode & 01000 ))
    if { [ "$owner" != "$(id -u)" ] && [ "$owner" != 0 ]; } || { [ "$others" != 0 ] && [ "$sticky" = 0 ]; }; then
        base=/tmp
    fi
fi
for left in "$base"/win32shim-entry-*; do
    [ -d "$left" ] && [ ! -L "$left" ] && [ -O "$left" ] || continue
    pid=${left##*/win32shim-entry-}
    pid=${pid%%-*}
    case $pid in '' | *[!0-9]*) continue ;; esac
    kill -0 "$pid" 2>/dev/null || [ -d "/proc/$pid" ] || rm -rf "$left"
done
folder=$(mktemp -d "$base/win32shim-entry-$$-XXXXXX") || exit 70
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
