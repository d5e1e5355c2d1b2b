#!/usr/bin/env bash
# Builds, tests and demonstrates the system on Debian.
#   ./run.sh test    install what is missing, build, run every test; the last
#                    lines count the rows skipped, by their reason
#   ./run.sh demo    install, build what it runs, run the main job end to end
#   ./run.sh build   install and build only
#   ./run.sh check   build, then compile every source of the system on its
#                    own (the unity batches hide a missing include), and
#                    each test program as one batch (names two files share);
#                    there, every sweep whole (the entries labelled "sweep")
#   ./run.sh bench   build the benchmarks (Release) and run them
#   ./run.sh sanitize   every test under the address and undefined-behaviour
#                       sanitizers, allocator blocks from the heap; leaks listed apart
#   ./run.sh fuzz [seconds] [target]   each fuzz target under fuzz/ (or the one
#                       named, e.g. zip_fuzz) for that long (default 60)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

# fonts-droid-fallback and fonts-liberation: the fonts of the test font sets
# the user-interface tests run under besides the machine's own
# (tests/CMakeLists.txt).
PACKAGES=(g++ cmake ninja-build pkg-config ccache lld
          qtbase5-dev qtbase5-private-dev libqt5xml5
          libboost-dev libboost-regex-dev libboost-system-dev
          zlib1g-dev libminizip-dev libicu-dev libacl1-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          fonts-dejavu-core
          fonts-droid-fallback fonts-liberation
          zip unzip python3 libssl-dev poppler-utils libqpdf-dev qpdf
          locales tzdata)

# Only for the fuzz mode: clang and its libFuzzer runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

install_packages() {
    local missing=()
    for package in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# ccache keys on paths relative to the checkout, so a clean clone elsewhere
# (as CI makes) reuses what earlier builds compiled.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# JOBS in the environment limits the parallelism (a shared machine).
JOBS=${JOBS:-$(nproc)}

configure() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" > "$dir/configure.log" 2>&1 \
        || { cat "$dir/configure.log"; exit 1; }
}

configure_and_build() {
    configure "$@"
    cmake --build "$1" -j "$JOBS"
}

run_tests() {
    install_packages
    mkdir -p build
    configure_and_build build -DG_BUILD_TESTS=ON
    cd build
    # Each test program writes its report into test-reports/ (made afresh):
    # the run's last lines count the rows skipped there, by their reason.
    rm -rf test-reports
    local status=0
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS" || status=$?
    python3 "$ROOT/tools/testreport/skipped_rows.py" test-reports || true
    return "$status"
}

run_check() {
    install_packages
    mkdir -p build build-check
    configure_and_build build -DG_BUILD_TESTS=ON
    python3 tools/compilecheck/compilecheck.py build "$JOBS"
    # Each test program as one batch: two test files whose names clash are
    # found whichever batches the file order would put them in.
    echo "Each test program as one unity batch:"
    configure_and_build build-check -DG_BUILD_TESTS=ON -DG_TEST_UNITY_BATCH=0 -DG_TEST_WHOLE_SWEEPS=ON
    # The tests that sample a long range in 'test', there with the whole
    # range (cmake/GBuild.cmake, G_TEST_WHOLE_SWEEPS): the exports under
    # injected faults with the larger sample and under an address-space
    # limit at every step, each registry call under each of its failing
    # allocations, the plug-in library's load with every allocation from
    # each one on failed, every dialog under every font set, and the zip
    # rows that take long (65,536 entries written one by one, entries past
    # 4 GiB).
    # Each entry runs under CTest's deadline: a hang fails the check, never
    # stalls it.
    echo "Every sweep whole:"
    (cd build-check && QT_QPA_PLATFORM=offscreen ctest -L sweep --output-on-failure -j "$JOBS")
}

run_demo() {
    install_packages
    mkdir -p build
    # Only the three programs the demo runs; the folder is configured as for
    # the tests, so a later './run.sh test' builds the rest in it.
    configure build -DG_BUILD_TESTS=ON
    cmake --build build -j "$JOBS" --target hostsim_program DravikPlugin printerprocessor
    # The Windows layer of the demo lives in a root of its own below build/,
    # made afresh for each run (the printer processor's registry among it):
    # as on a new machine, the layer's first call makes it. The demo's own
    # files (the stand-in's output and job log, the host's outputs) lie
    # beside it.
    local root="$ROOT/build/demo-root"
    local files="$ROOT/build/demo-files"
    # The demo's programs keep their runtime folder (Qt makes one in the
    # temporary folder where XDG_RUNTIME_DIR names none, and leaves it) and
    # their temporary files in folders of their own, removed after the run:
    # nothing of the demo lands in /tmp or in a TMPDIR another user could change.
    local own="$ROOT/build/demo-own"
    rm -rf "$root" "$files" "$own"
    mkdir -p "$files"
    mkdir -m 0700 "$own" "$own/runtime" "$own/temporary"
    export XDG_RUNTIME_DIR="$own/runtime" TMPDIR="$own/temporary"
    local pictures="$ROOT/build/demo-pictures"
    mkdir -p "$pictures"
    local log="$files/jobs.log"
    echo
    echo "The printer-processor stand-in starts with the Relvoxes \"Demo Relvox\" and"
    echo "\"Proof Relvox\" and listens for two jobs:"
    WIN32SHIM_ROOT="$root" build/tools/printerprocessor/VevozidUzerivedaDav.exe \
        --relvox "Demo Relvox" --relvox "Proof Relvox" --log "$log" --jobs 2 --run-for 60000 \
        > "$files/standin.out" 2>&1 &
    local standin=$!
    # Ctrl-C or a failing step ends the stand-in too (a background job of a
    # script ignores Ctrl-C).
    trap 'kill "$standin" 2>/dev/null || true'"; rm -rf $(printf %q "$own")" EXIT
    trap 'exit 130' INT TERM
    for _ in $(seq 1 100); do
        grep -q registered "$files/standin.out" 2>/dev/null || ! kill -0 "$standin" 2>/dev/null && break
        sleep 0.1
    done
    cat "$files/standin.out"
    # One export through the dialog: the host simulator loads the plug-in
    # and plays the host, a simulated user acts on the dialog. Its exit code
    # 3 is an export that ended in an error box: the job did not reach the
    # printer processor (hostsim --help lists the codes).
    local hostsim=0 exports=0
    demo_export() {
        exports=$((exports + 1))
        local output="$files/hostsim-$exports.out" code=0
        WIN32SHIM_ROOT="$root" QT_QPA_PLATFORM=offscreen \
            build/shim/hostsim/hostsim build/plugin/libDravikPlugin.so tests/data/hostsim/Demo.hostdocs \
            --export document "$@" > "$output" || code=$?
        cat "$output"
        [ "$code" -eq 0 ] || hostsim=$code
    }
    echo
    echo "The host simulator loads the plug-in library and plays the host; a simulated"
    echo "user opens the export dialog for a three-page brochure, picks \"Proof Relvox\""
    echo "and pages 2-3, and presses OK:"
    echo
    demo_export --pdf-setting "Proof Relvox" --pages 2-3 --package no --picture "$pictures/export-dialog.png"
    echo
    echo "Again, with page adjustments: the user opens the dialog's options and picks a"
    echo "bleed of 9 points, crop, bleed and registration marks, colour bars and page"
    echo "information, marks of 0.50 pt at an offset of 6 points, for page 2:"
    echo
    demo_export --pdf-setting "Demo Relvox" --pages 2 --package no --bleed 9 \
        --marks crop,bleed,registration,colorbars,pageinfo --weight "0.50 pt" --offset 6 \
        --picture "$pictures/export-dialog-marks.png"
    [ "$hostsim" -eq 0 ] || kill "$standin" 2>/dev/null || true
    wait "$standin" || true
    trap - EXIT INT TERM
    rm -rf "$own"
    echo
    echo "The printer-processor stand-in received:"
    if [ -s "$log" ]; then cat "$log"; else echo "  (no job)"; fi
    local received
    received=$(grep -c "^Job from process" "$log" 2>/dev/null || true)
    if [ "$hostsim" -ne 0 ] || [ "${received:-0}" -lt "$exports" ]; then
        echo
        echo "THE DEMO FAILED: ${received:-0} of $exports jobs reached the printer processor" \
            "(host simulator exit code $hostsim). What the user was told:"
        grep -h -E "^  (error box|message box|host alert|NOT DONE)|^(BREACH|UNBALANCED)" \
            "$files"/hostsim-*.out || echo "  (nothing)"
        [ "$hostsim" -ne 0 ] || hostsim=1
        return "$hostsim"
    fi
    # The jobs' paths are drive paths of the layer: read the PDFs under its root.
    local job pdf=""
    while read -r job; do
        [ -f "$root/drive_c/$job" ] || continue
        pdf="$root/drive_c/$job"
        echo
        echo "The PDF $job as an independent reader (pdfinfo) sees it:"
        pdfinfo -box "$pdf" | grep -E '^(Pages|Page size|Producer|MediaBox|BleedBox|TrimBox):' | sed 's/^/  /'
    done < <(sed -n 's/^ *JobPath: C:\\//p' "$log" 2>/dev/null | tr -d '\r' | tr '\\' /)
    # The page of the last export as a reader draws it, beside the dialog's picture.
    if [ -n "$pdf" ] && pdftoppm -r 72 -f 1 -l 1 -singlefile -png "$pdf" "$pictures/exported-page-marks"; then
        echo
        echo "The exported page with its bleed and marks: $pictures/exported-page-marks.png"
    fi
    echo
    echo "The pictures of the export dialog as the user saw it: $pictures/export-dialog.png,"
    echo "$pictures/export-dialog-marks.png"
    echo "'./run.sh test' runs every test of what exists."
    return "$hostsim"
}

run_bench() {
    install_packages
    mkdir -p build-bench
    configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release -DG_BUILD_TESTS=OFF -DG_BUILD_BENCH=ON
    for program in build-bench/bench/*_bench; do
        [ -x "$program" ] && "$program"
    done
}

run_sanitize() {
    install_packages
    mkdir -p build-sanitize
    configure_and_build build-sanitize -DG_BUILD_TESTS=ON -DG_SANITIZE=ON -DG_HEAP_BLOCKS=ON
    cd build-sanitize
    # Errors fail the run; leaks are listed apart afterwards. The layer's
    # deliberate keep-alives (tables and singletons that live as long as the
    # process) are suppressed by name.
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure -j "$JOBS"
    : > leaks.txt
    for program in $(find tests -type f -name 'test_*' -perm -u+x); do
        QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:exitcode=0 \
            LSAN_OPTIONS="suppressions=$ROOT/tools/sanitize/lsan.supp:print_suppressions=0" \
            "$program" > /dev/null 2> "$program.leaks" || true
        grep -H "SUMMARY: AddressSanitizer" "$program.leaks" >> leaks.txt || true
    done
    echo "Leaks (build-sanitize/leaks.txt):"
    cat leaks.txt
}

# The seed inputs of a fuzz target: small valid samples of its format, from
# fuzz/seeds/ or the test fixtures of the same format.
fuzz_seeds() {
    case $1 in
        stringfile_fuzz) echo tests/data/lng/grammar tests/data/lng/encodings ;;
        preftext_fuzz) echo tests/data/prefs fuzz/seeds/preftext_fuzz ;;
        zip_fuzz) echo fuzz/seeds/zip_fuzz tests/data/zip ;;
        ppqueue_fuzz) echo fuzz/seeds/ipcqueue_fuzz ;;
        *) if [ -d "fuzz/seeds/$1" ]; then echo "fuzz/seeds/$1"; fi ;;
    esac
}

run_fuzz() {
    local seconds=${1:-60}
    install_packages "${FUZZ_PACKAGES[@]}"
    mkdir -p build-fuzz
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DG_BUILD_TESTS=OFF -DG_BUILD_FUZZ=ON -DG_HEAP_BLOCKS=ON \
        > build-fuzz/configure.log 2>&1 || { cat build-fuzz/configure.log; exit 1; }
    # Only the targets and what they link.
    cmake --build build-fuzz -j "$JOBS" --target "${2:-fuzz_targets}"
    mkdir -p build-fuzz/corpus build-fuzz/findings
    for program in build-fuzz/fuzz/${2:-*_fuzz}; do
        local name
        name=$(basename "$program")
        mkdir -p "build-fuzz/corpus/$name"
        echo "== $name, $seconds s"
        # An input that runs for 10 s counts as a hang.
        ASAN_OPTIONS=detect_leaks=0 "$program" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
            -artifact_prefix="build-fuzz/findings/$name-" "build-fuzz/corpus/$name" $(fuzz_seeds "$name") 2>&1 \
            | grep -E "^#[0-9]+[[:space:]]+DONE|ERROR|SUMMARY|Test unit written|runtime error" || true
    done
    echo "Findings (build-fuzz/findings):"
    ls build-fuzz/findings
}

case "${1:-}" in
    test) run_tests ;;
    demo) run_demo ;;
    build) install_packages; mkdir -p build; configure_and_build build -DG_BUILD_TESTS=ON ;;
    check) run_check ;;
    bench) run_bench ;;
    sanitize) run_sanitize ;;
    fuzz) run_fuzz "${2:-60}" "${3:-}" ;;
    *) echo "usage: $0 test|demo|build|check|bench|sanitize|fuzz [seconds] [target]" >&2; exit 2 ;;
esac
