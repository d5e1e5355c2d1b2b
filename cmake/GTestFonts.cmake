# Font sets the user-interface tests run under besides the machine's own, so
# that an expectation that holds for one font only fails where it is written.
# Each set is a folder below the build folder (test-fonts/<set>/) with links
# to its fonts and a fontconfig file that lists that folder alone, puts the
# set's families first for every generic family and keeps its cache beside
# them; a test entry points FONTCONFIG_FILE at it.

# Further folders (each laid out as /usr/share/fonts) where the sets' fonts
# are looked for before the system's, for a machine without their packages.
set(G_TEST_FONT_DIRS "" CACHE STRING "Folders laid out as /usr/share/fonts to look for the test font sets' fonts in")

# g_test_font_set(<set> FAMILIES <family>... FONTS <package>:<file>...)
# Makes the set of the font files (each from its Debian package, which
# ./run.sh installs) whose families come in that order, the first the
# application's (G_TEST_FONT_FAMILY_<set>): its fontconfig file is
# <build folder>/test-fonts/<set>/fonts.conf.
function(g_test_font_set set)
  cmake_parse_arguments(ARG "" "" "FAMILIES;FONTS" ${ARGN})
  set(folder ${CMAKE_BINARY_DIR}/test-fonts/${set})
  file(REMOVE_RECURSE ${folder}/fonts)
  file(MAKE_DIRECTORY ${folder}/fonts ${folder}/cache)
  foreach(font ${ARG_FONTS})
    string(REPLACE ":" ";" parts ${font})
    list(GET parts 0 package)
    list(GET parts 1 name)
    string(MAKE_C_IDENTIFIER "G_TEST_FONT_${name}" variable)
    find_file(${variable} ${name} PATHS ${G_TEST_FONT_DIRS} /usr/share/fonts
              PATH_SUFFIXES truetype/dejavu truetype/droid truetype/liberation truetype/liberation2 NO_DEFAULT_PATH)
    if(NOT ${variable})
      message(FATAL_ERROR "The tests' font set ${set} needs ${name}: Debian's ${package} (./run.sh installs it)")
    endif()
    file(CREATE_LINK ${${variable}} ${folder}/fonts/${name} SYMBOLIC)
  endforeach()
  set(FONT_FOLDER ${folder}/fonts)
  set(FONT_CACHE ${folder}/cache)
  set(FONT_FAMILIES "")
  foreach(family ${ARG_FAMILIES})
    string(APPEND FONT_FAMILIES "<family>${family}</family>")
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/GTestFonts.conf.in ${folder}/fonts.conf @ONLY)
  list(GET ARG_FAMILIES 0 first)
  set(G_TEST_FONT_FAMILY_${set} ${first} PARENT_SCOPE)
endfunction()

# g_add_font_set_tests(<program> [FILTER <GoogleTest filter>] [COST <seconds>]
#                      [FONT_FREE <GoogleTest pattern>...])
# Runs the Qt test program's tests (those the filter names) once more under
# the font sets that G_TEST_FONT_SETS lists, shuffled, as the entries
# <program>_fonts_<set>, labelled "sweep". The program checks that the set's
# first family is its application font (G_TEST_FONT_FAMILY) and saves its
# pictures in a folder of the set's (G_TEST_FONT_SET:
# test-pictures/<program>/fonts-<set>/).
# Every test under every set is a sweep (cmake/GBuild.cmake,
# G_TEST_WHOLE_SWEEPS): the usual build runs a sample, GoogleTest's shards
# of the tests, twice as many as there are sets, set i taking shard i: every
# other test runs under one set besides the machine's fonts, the sets taking
# turns at them as tests are added; the sweeps over display settings
# (instantiated as Display/..., tests/support/DisplaySettings.h) and the
# tests that FONT_FREE names (whose outcome no font changes: a window failed
# at each step of its making, the marks drawn round a page) run at the
# machine's fonts only. A build that runs the sweeps whole runs every test
# under every set.
function(g_add_font_set_tests name)
  cmake_parse_arguments(ARG "" "FILTER;COST" "FONT_FREE" ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
  set(positive "*")
  if(ARG_FILTER)
    set(positive ${ARG_FILTER})
  endif()
  set(filter --gtest_filter=${positive})
  if(NOT G_TEST_WHOLE_SWEEPS)
    list(JOIN ARG_FONT_FREE ":" fontFree)
    if(fontFree)
      set(fontFree ":${fontFree}")
    endif()
    set(filter --gtest_filter=${positive}-Display/*${fontFree})
  endif()
  set(cost 0)
  if(ARG_COST)
    set(cost ${ARG_COST})
  endif()
  list(LENGTH G_TEST_FONT_SETS sets)
  math(EXPR shards "${sets} * 2")
  set(shard 0)
  foreach(set ${G_TEST_FONT_SETS})
    set(share "")
    if(NOT G_TEST_WHOLE_SWEEPS)
      set(share GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard})
    endif()
    math(EXPR shard "${shard} + 1")
    add_test(NAME ${name}_fonts_${set} COMMAND ${name} --gtest_shuffle ${filter})
    g_set_test_properties(${name}_fonts_${set} COST ${cost} FIXTURES ${name}_pictures SWEEP
      ENVIRONMENT FONTCONFIG_FILE=${CMAKE_BINARY_DIR}/test-fonts/${set}/fonts.conf G_TEST_FONT_SET=${set}
                  G_TEST_FONT_FAMILY=${G_TEST_FONT_FAMILY_${set}} ${share})
  endforeach()
endfunction()
