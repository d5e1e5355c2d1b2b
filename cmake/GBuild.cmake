# Build helpers shared by every folder: one static library per source folder,
# one GoogleTest program per test folder, one benchmark program per bench file.

if(NOT CMAKE_BUILD_TYPE)
  # The test build: no optimisation and no debug information keeps compiles fast.
  set(CMAKE_BUILD_TYPE Test CACHE STRING "" FORCE)
endif()
set(CMAKE_CXX_FLAGS_TEST "-O0")
set(CMAKE_C_FLAGS_TEST "-O0")

add_compile_options(-Wall -Wextra -Wno-unused-parameter
  "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")

# Everything is built position-independent (the plug-in is a shared library).
# Without this flag the compiler must assume that any function with default
# visibility may be replaced at load time, and keeps small functions out of
# line even within one library.
add_compile_options(-fno-semantic-interposition)

# Every thread-local uses the initial-exec model. The plug-in is loaded
# into a running host: with the default model the loader takes a thread's
# block of the library's thread-locals from the heap at that thread's first
# use, and ends the process when the heap has no room. With initial-exec the
# loader places them in the room it keeps beside the threads' own at load
# time, and a shortage fails the load, which the host reports. That room is
# small (about 1.6 KB on glibc 2.36): thread-locals stay small and plain
# (core/GThreadEndKey.h), and tests/plugin checks the library's total.
add_compile_options(-ftls-model=initial-exec)

# G_SANITIZE: the address and undefined-behaviour sanitizers over the whole
# build (./run.sh sanitize). G_BUILD_FUZZ: the same plus libFuzzer's coverage
# (clang only; ./run.sh fuzz).
option(G_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)
option(G_BUILD_FUZZ "Build the libFuzzer targets under fuzz/ (clang)" OFF)
if(G_SANITIZE OR G_BUILD_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(G_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# G_HEAP_BLOCKS: every allocator block comes from the C heap, so that the
# address sanitizer sees each one (./run.sh sanitize).
option(G_HEAP_BLOCKS "Send every allocator block to the heap" OFF)
if(G_HEAP_BLOCKS)
  add_compile_definitions(G_HEAP_BLOCKS=1)
endif()

find_program(G_CCACHE ccache)
if(G_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${G_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${G_CCACHE})
endif()

find_program(G_LLD ld.lld)
if(G_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_package(Threads REQUIRED)

# The precompiled header of the Qt folders (option PCH): the Qt and standard
# headers nearly every file there includes, never a whole Qt module. It pays
# where many files compile one by one (test programs); a unity-built library
# parses these headers once per batch anyway.
set(G_QT_PCH_HEADERS
  <QObject> <QString> <QStringList> <QByteArray> <QList> <QMap> <QVariant> <QWidget>
  <cstdint> <memory> <string> <vector>)

# g_add_library(<name> [QT] [PCH] [DEPS <targets>...])
# A static library of every .cpp in the calling folder (not its sub-folders).
# The repository root is the include root: headers are included as "core/GBuffer.h".
# QT runs moc over the folder's headers (Qt libraries are named in DEPS).
# PCH precompiles G_QT_PCH_HEADERS for the library's sources.
function(g_add_library name)
  cmake_parse_arguments(ARG "QT;PCH" "" "DEPS;PIECES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # Header-only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(ARG_PCH)
    target_precompile_headers(${name} PRIVATE ${G_QT_PCH_HEADERS})
  endif()
endfunction()

# g_add_framework_sources()
# Adds every .cpp and .h of the calling folder (not its sub-folders) to the
# framework library, which the top-level CMakeLists.txt declares.
function(g_add_framework_sources)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  target_sources(framework PRIVATE ${sources})
endfunction()

# The test programs compile as unity batches: their files share one parse of
# GoogleTest, Qt and the framework's headers. A test file therefore keeps its
# own helpers in a namespace of its own or names them apart, and uses what
# tests/support or its folder's *TestSupport.h offers instead of writing it
# again. G_TEST_UNITY_BATCH 0 puts each program in one batch, which shows
# every clash at once (./run.sh check builds that way).
option(G_TEST_UNITY "Compile the test programs as unity batches" ON)
set(G_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch (0: one batch per program)")

# The long sweeps: a test that tries a long range of cases one by one (each
# allocation of a call failed in turn, each address-space limit, each row of
# a long table; tests/support/Sweeps.h) runs a representative sample of the
# range in the usual build (./run.sh test), so that the suite stays quick on
# a busy machine, and the whole range in a build configured with
# G_TEST_WHOLE_SWEEPS=ON (./run.sh check's build-check): there every entry
# has G_WHOLE_SWEEPS=1 in its environment and may run for an hour, and each
# font set runs every test of its entry (g_add_font_set_tests). ./run.sh check
# runs the entries labelled "sweep" there: the SWEEPS pieces of g_add_gtest
# and the font-set entries. A test that samples a range belongs to a SWEEPS
# piece, so that the check runs it whole.
option(G_TEST_WHOLE_SWEEPS "Run every sweep of the tests whole (./run.sh check)" OFF)
set(G_TEST_TIMEOUT 600)
if(G_TEST_WHOLE_SWEEPS)
  set(G_TEST_TIMEOUT 3600)
endif()

# g_set_test_properties(<entry> COST <seconds> [FIXTURES <fixture>] [SWEEP]
#                       [ENVIRONMENT <variable=value>...])
# The properties every test entry has: CTest's time-out (a bound on a hang,
# never on speed: far beyond what the entry needs on a busy machine), its
# cost, the fixture it needs, its environment, and G_WHOLE_SWEEPS=1 in a
# build that runs the sweeps whole; SWEEP labels it "sweep". Its program
# writes GoogleTest's report into G_TEST_REPORTS, from which ./run.sh test
# tells the rows that were skipped and why (tools/testreport).
set(G_TEST_REPORTS ${CMAKE_BINARY_DIR}/test-reports)
function(g_set_test_properties entry)
  cmake_parse_arguments(ARG "SWEEP" "COST;FIXTURES" "ENVIRONMENT" ${ARGN})
  set(environment ${ARG_ENVIRONMENT} GTEST_OUTPUT=xml:${G_TEST_REPORTS}/${entry}.xml)
  if(G_TEST_WHOLE_SWEEPS)
    list(APPEND environment G_WHOLE_SWEEPS=1)
  endif()
  set_tests_properties(${entry} PROPERTIES TIMEOUT ${G_TEST_TIMEOUT} COST ${ARG_COST})
  if(ARG_FIXTURES)
    set_tests_properties(${entry} PROPERTIES FIXTURES_REQUIRED ${ARG_FIXTURES})
  endif()
  set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}")
  if(ARG_SWEEP)
    set_tests_properties(${entry} PROPERTIES LABELS sweep)
  endif()
endfunction()

# g_add_program_test(<name> <command>...)
# An entry that runs a program of the build outside a test program, as the
# test programs run: in a folder of its own, made fresh and removed when it
# ends, that is its root of the Windows layer and holds its home, with Qt's
# settings, caches and runtime folder (tests/support/RunInOwnFolders.cpp).
function(g_add_program_test name)
  add_test(NAME ${name} COMMAND $<TARGET_FILE:run_in_own_folders> ${ARGN})
endfunction()

# g_add_gtest(<name> [QT] [PCH] [DEPS <targets>...] [PIECES <suites>...]
#             [SWEEPS <suites>...] [SHARDS <n>] [COST <seconds>])
# One test program of every .cpp in the calling folder, registered with CTest.
# The program may re-run itself in a child mode for cross-process tests.
# QT: the program runs with a QApplication and moc runs over its sources.
# PCH precompiles G_QT_PCH_HEADERS and GoogleTest's header for its sources.
# A long program is registered as several CTest tests that ctest -j runs side
# by side, so that no single entry is the run's critical path:
# PIECES: each argument is one piece, for the program's longest tests: a test
# suite name, or several joined by ':' (a parameterised suite with its prefix,
# "Prefix/Suite"); an entry with a '.' is a test pattern as --gtest_filter
# takes it ("Prefix/Suite.*/A*", "Prefix/Suite.*/B*": the patterns must not
# overlap). What no piece names runs as <name>_rest, so each test runs exactly
# once; an entry given twice stops the configuration.
# SWEEPS: pieces as PIECES, for the tests that sample a long range (see
# G_TEST_WHOLE_SWEEPS above), labelled "sweep"; numbered after the PIECES.
# SHARDS: the tests no piece names run as <n> entries <name>_rest_<i> (or
# <name>_<i> without pieces), split by GoogleTest's sharding, so a test added
# anywhere lands in one of them and the shares stay even as the program grows.
# COST: about how many seconds one entry runs. A clean build has no timing
# history, so without it ctest starts the tests in the order they were added
# and the longest programs, added last, end the run alone; the entries with a
# cost start first, the pieces (the longest tests) before the shards. Once
# the suite ran, ctest orders by the times it measured.
function(g_add_gtest name)
  cmake_parse_arguments(ARG "QT;PCH" "SHARDS;COST" "DEPS;PIECES;SWEEPS" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} g_qttestmain GTest::gtest GTest::gmock)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} g_testmain GTest::gtest GTest::gmock)
  endif()
  if(ARG_PCH)
    target_precompile_headers(${name} PRIVATE ${G_QT_PCH_HEADERS} <gtest/gtest.h>)
  endif()
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  if(G_TEST_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${G_TEST_UNITY_BATCH})
  endif()
  # A Qt program's pictures (tests/support/TestPictures.h) go to one folder
  # that CTest empties before any piece of the program runs; the pieces run
  # side by side, so none of them may empty it.
  set(pictures "")
  if(ARG_QT)
    set(pictures ${name}_pictures)
    add_test(NAME ${pictures} COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/test-pictures/${name})
    set_tests_properties(${pictures} PROPERTIES FIXTURES_SETUP ${pictures})
  endif()
  set(cost 0)
  if(ARG_COST)
    set(cost ${ARG_COST})
  endif()
  math(EXPR pieceCost "${cost} * 2")
  # Every run in its own order: a test that depends on another's leftovers
  # fails sooner or later, and the seed printed first repeats the order
  # (--gtest_shuffle --gtest_random_seed=N).
  set(named "")
  set(index 0)
  set(sweeps ${ARG_SWEEPS})
  foreach(piece ${ARG_PIECES} ${ARG_SWEEPS})
    string(REPLACE ":" ";" suites "${piece}")
    set(patterns "")
    foreach(suite ${suites})
      if(NOT suite MATCHES "\\.")
        string(APPEND suite ".*")
      endif()
      if(suite IN_LIST named)
        message(FATAL_ERROR "g_add_gtest(${name}): ${suite} is in two pieces")
      endif()
      list(APPEND named ${suite})
      list(APPEND patterns ${suite})
    endforeach()
    list(JOIN patterns ":" filter)
    math(EXPR index "${index} + 1")
    set(sweep "")
    if(piece IN_LIST sweeps)
      set(sweep SWEEP)
    endif()
    add_test(NAME ${name}_${index} COMMAND ${name} --gtest_shuffle --gtest_filter=${filter})
    g_set_test_properties(${name}_${index} COST ${pieceCost} FIXTURES "${pictures}" ${sweep})
  endforeach()
  set(rest ${name})
  set(filter "")
  if(named)
    set(rest ${name}_rest)
    list(JOIN named ":" excluded)
    set(filter --gtest_filter=-${excluded})
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${rest} COMMAND ${name} --gtest_shuffle ${filter})
    g_set_test_properties(${rest} COST ${cost} FIXTURES "${pictures}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    math(EXPR number "${shard} + 1")
    add_test(NAME ${rest}_${number} COMMAND ${name} --gtest_shuffle ${filter})
    g_set_test_properties(${rest}_${number} COST ${cost} FIXTURES "${pictures}"
                          ENVIRONMENT GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
  endforeach()
endfunction()

# g_add_bench(<name> SOURCES <files> [DEPS <targets>...])
function(g_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()


# g_add_existing_subdirectories(<folder>...)
# Adds each folder below the calling one that has a CMakeLists.txt.
function(g_add_existing_subdirectories)
  foreach(folder ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()
