# Target helpers shared by every subsystem: the common flags, one static
# library per subsystem folder, labelled tests and benchmarks.

# Flags every target gets. NaN, negative zero and exact double results are
# observable behaviour, hence no contraction and no fast-math.
set(QX_COMMON_FLAGS -fno-strict-aliasing -ffp-contract=off -fwrapv -Wall -Wextra
    -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QX_COMMON_FLAGS -flifetime-dse=1)
endif()
# Warnings are errors in the project's own code (its libraries, tools, tests,
# benchmarks and generated blocks; third-party headers are system headers).
# On in the release preset, which CI builds; the sanitizer and fuzz presets
# keep warnings as warnings, since their instrumentation and clang warn on
# other things.
option(QX_WERROR "Treat warnings in the project's own code as errors" OFF)
if(QX_WERROR)
  list(APPEND QX_COMMON_FLAGS -Werror)
  # g++ 12 reports std::string concatenation inlined from libstdc++ as out
  # of bounds (false positives at -O2); those stay warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QX_COMMON_FLAGS -Wno-error=array-bounds)
  endif()
endif()

# Every test and benchmark program links most of the tree with its debug
# information; compressed, a build folder takes a fraction of the disk, and
# debuggers read the compressed sections as they are.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

function(qx_apply_flags target)
  target_compile_options(${target} PRIVATE ${QX_COMMON_FLAGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# Tests build std::string values from literals and concatenations everywhere;
# g++ 12 at -O2 reports the libstdc++ copies it inlines there as out of bounds
# (-Warray-bounds, and with it off -Wstringop-overflow and
# -Wstringop-overread on the same copies), though the code is sound (the
# sanitizer presets run the same tests under ASan). Those three are off for
# tests only; the libraries keep them.
set(QX_TEST_FLAGS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QX_TEST_FLAGS -Wno-array-bounds -Wno-stringop-overflow
    -Wno-stringop-overread)
endif()

function(qx_apply_test_flags target)
  qx_apply_flags(${target})
  target_compile_options(${target} PRIVATE ${QX_TEST_FLAGS})
endfunction()

# qx_add_library(<name> SOURCES ... [DEPS ...])
# A subsystem's static library; its headers are included from the repo root
# ("base/SpinLock.h").
function(qx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  qx_apply_flags(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# qx_link_system_library(<target> <library> <archive>): <target> links the
# system library <library> (an imported target or a -l name), or its static
# archive <archive> (a file name such as libz.a) in a program whose
# QX_STATIC_START property is on. Such a program links with -static: its
# start maps no shared object and runs no dynamic relocation.
# QX_STATIC_START_ARCHIVES is off when an archive is missing here.
function(qx_link_system_library target library archive)
  find_library(QX_ARCHIVE_${archive} NAMES ${archive})
  if(NOT QX_ARCHIVE_${archive})
    set_property(GLOBAL PROPERTY QX_STATIC_START_ARCHIVES OFF)
    target_link_libraries(${target} PUBLIC ${library})
    return()
  endif()
  set(static "$<BOOL:$<TARGET_PROPERTY:QX_STATIC_START>>")
  target_link_libraries(${target} PUBLIC "$<${static}:${QX_ARCHIVE_${archive}}>" "$<$<NOT:${static}>:${library}>")
endfunction()

# The CTest label of a test is the top-level folder below tests/ it lives in.
function(qx_label_for_dir out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# qx_label_tests_add(<label> <executable>): the target <label>_label_tests
# builds every test executable of one label, so a tree can build and run one
# subsystem's tests without the rest (scripts/test fuzz builds two labels).
function(qx_label_tests_add label executable)
  if(NOT TARGET ${label}_label_tests)
    add_custom_target(${label}_label_tests)
  endif()
  add_dependencies(${label}_label_tests ${executable})
endfunction()

# Tests are compiled per folder and linked per library: qx_add_test makes an
# object library <name> (so per-folder compile definitions and dependencies
# still attach to <name>), and the objects of every test of one library
# (tests/vm/<lib>/..., else the top-level folder) are linked into one
# executable <group>_suite at the end of configuration. One link per library
# instead of one per folder. A test given ENV or OWN_EXECUTABLE, or compiling a
# source of another folder, keeps an executable of its own. Every test
# compiles against one precompiled GoogleTest header (qx_test_pch).

# qx_test_group_for_dir(<out>): the suite a test folder is linked into.
function(qx_test_group_for_dir out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${rel}")
  list(GET parts 0 top)
  list(LENGTH parts depth)
  if(top STREQUAL "vm" AND depth GREATER 1)
    list(GET parts 1 second)
    set(${out} vm_${second} PARENT_SCOPE)
  else()
    set(${out} ${top} PARENT_SCOPE)
  endif()
endfunction()

# The precompiled header every test reuses (QX_TEST_PCH off: none, e.g. to
# see that each test file includes what it uses).
option(QX_TEST_PCH "Compile the tests against a precompiled GoogleTest header" ON)
function(qx_test_use_pch target)
  if(QX_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM qx_test_pch)
  endif()
endfunction()

function(qx_add_test_pch)
  if(NOT QX_TEST_PCH)
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/qx_test_pch.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// Holds the tests' precompiled header.\n")
  add_library(qx_test_pch OBJECT ${stub})
  qx_apply_test_flags(qx_test_pch)
  target_link_libraries(qx_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(qx_test_pch PRIVATE <gtest/gtest.h>)
endfunction()

# Every test runs in one run folder: the fixture test qx_test_run_start
# makes it before the first test, qx_test_run_end removes it after the last
# when nothing is left in it (tests/support/TestRun.cmake). A test program
# gives each test a folder of its own below it (tests/support/TestFolders.h);
# a test of qx_add_command_test gets the run folder as its TMPDIR.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(qx_tmp "$ENV{TMPDIR}")
else()
  set(qx_tmp /tmp)
endif()
string(MD5 qx_run_hash "${PROJECT_BINARY_DIR}")
string(SUBSTRING "${qx_run_hash}" 0 8 qx_run_hash)
set(QX_TEST_RUN "${qx_tmp}/qx-tests-${qx_run_hash}" CACHE PATH "The run folder of the tests' temporary folders")

# ctest's limit per label, in seconds: what the label's slowest test takes
# on two cores, with room; a test that hangs fails within it. The sanitizer
# builds run several times slower and get QX_TEST_TIMEOUT_SCALE times as long.
# The longest tests: lab's paired runs (80 s on a loaded machine), the
# player's URL-loading movies (23 s); every other label's longest takes
# under 10 s. The tests' own bounds (a tool's run, 90 s) end before these.
set(QX_TEST_TIMEOUT_DEFAULT 120)
set(QX_TEST_TIMEOUT_lab 300)
set(QX_TEST_TIMEOUT_player 180)
if(CMAKE_CXX_FLAGS MATCHES "sanitize=")
  set(QX_TEST_TIMEOUT_SCALE 5 CACHE STRING "How many times the label limits a test of this build gets")
else()
  set(QX_TEST_TIMEOUT_SCALE 1 CACHE STRING "How many times the label limits a test of this build gets")
endif()

# qx_test_properties(<label> <out>): the properties every test of <label>
# carries (its label, its limit, the run folder).
function(qx_test_properties label out)
  set(timeout ${QX_TEST_TIMEOUT_DEFAULT})
  if(DEFINED QX_TEST_TIMEOUT_${label})
    set(timeout ${QX_TEST_TIMEOUT_${label}})
  endif()
  math(EXPR timeout "${timeout} * ${QX_TEST_TIMEOUT_SCALE}")
  set(${out} LABELS ${label} TIMEOUT ${timeout} FIXTURES_REQUIRED qx_test_run
      ENVIRONMENT_MODIFICATION "QX_TEST_RUN=set:${QX_TEST_RUN}" PARENT_SCOPE)
endfunction()

# qx_add_command_test(NAME <name> COMMAND ... [add_test's other words]):
# a test that is a command (a script, a tool's run) rather than a GoogleTest
# program, in the label of its folder and the run; its TMPDIR is the run
# folder, and its Python finds the children module (tests/support), which
# bounds its children as ChildProcess does.
function(qx_add_command_test)
  # Each word passes on as it was given (a shell line keeps its ';').
  set(call "add_test(")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND call " [==[${ARGV${i}}]==]")
  endforeach()
  cmake_language(EVAL CODE "${call})")
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  qx_label_for_dir(label)
  qx_test_properties(${label} properties)
  set_tests_properties(${ARG_NAME} PROPERTIES ${properties}
    ENVIRONMENT_MODIFICATION "QX_TEST_RUN=set:${QX_TEST_RUN};TMPDIR=set:${QX_TEST_RUN};QX_TEST_TIMEOUT_SCALE=set:${QX_TEST_TIMEOUT_SCALE};PYTHONPATH=path_list_prepend:${PROJECT_SOURCE_DIR}/tests/support")
endfunction()

# qx_add_test(<name> SOURCES ... [DEPS ...] [ENV ...] [OWN_EXECUTABLE])
function(qx_add_test name)
  cmake_parse_arguments(ARG "OWN_EXECUTABLE" "" "SOURCES;DEPS;ENV" ${ARGN})
  qx_label_for_dir(label)
  # A source from another folder may be compiled differently per folder
  # (definitions such as a data folder): such a test keeps its own executable.
  set(foreign FALSE)
  foreach(source ${ARG_SOURCES})
    get_filename_component(path ${source} ABSOLUTE)
    string(FIND "${path}" "${CMAKE_CURRENT_SOURCE_DIR}/" at)
    if(NOT at EQUAL 0)
      set(foreign TRUE)
    endif()
  endforeach()
  if(ARG_ENV OR ARG_OWN_EXECUTABLE OR foreign)
    add_executable(${name} ${ARG_SOURCES})
    qx_apply_test_flags(${name})
    qx_test_use_pch(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest qx_test_main qx_test_support GTest::gmock)
    qx_label_tests_add(${label} ${name})
    qx_test_properties(${label} properties)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ${properties}
      DISCOVERY_TIMEOUT 60)
    if(ARG_ENV)
      # Set after discovery: a list passed through the discovery's PROPERTIES
      # would keep only its first variable.
      set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
      file(GENERATE OUTPUT ${env_file}
        CONTENT "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${ARG_ENV}\")\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
    endif()
    return()
  endif()
  qx_test_group_for_dir(group)
  add_library(${name} OBJECT ${ARG_SOURCES})
  qx_apply_test_flags(${name})
  qx_test_use_pch(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} GTest::gtest GTest::gmock qx_test_support)
  get_property(groups GLOBAL PROPERTY QX_TEST_GROUPS)
  if(NOT group IN_LIST groups)
    set_property(GLOBAL APPEND PROPERTY QX_TEST_GROUPS ${group})
    set_property(GLOBAL PROPERTY QX_TEST_GROUP_LABEL_${group} ${label})
  endif()
  set_property(GLOBAL APPEND PROPERTY QX_TEST_GROUP_MEMBERS_${group} ${name})
  get_property(deferred GLOBAL PROPERTY QX_TEST_GROUPS_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY QX_TEST_GROUPS_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qx_link_test_groups)
  endif()
endfunction()

# Runs once, after every folder has added its tests.
function(qx_link_test_groups)
  get_property(groups GLOBAL PROPERTY QX_TEST_GROUPS)
  foreach(group ${groups})
    get_property(members GLOBAL PROPERTY QX_TEST_GROUP_MEMBERS_${group})
    get_property(label GLOBAL PROPERTY QX_TEST_GROUP_LABEL_${group})
    set(suite ${group}_suite)
    add_executable(${suite})
    qx_apply_test_flags(${suite})
    set_target_properties(${suite} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    target_link_libraries(${suite} PRIVATE ${members} GTest::gtest qx_test_main qx_test_support GTest::gmock)
    qx_label_tests_add(${label} ${suite})
    qx_test_properties(${label} properties)
    gtest_discover_tests(${suite}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ${properties}
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# qx_add_benchmark(<name> SOURCES ... [DEPS ...]): prints figures, asserts nothing.
function(qx_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qx_apply_flags(${name})
  # Benchmarks reuse the tests' fixtures, and with them the tests' helpers.
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main
    $<TARGET_NAME_IF_EXISTS:qx_test_support>)
  set_property(GLOBAL APPEND PROPERTY QX_BENCHMARKS ${name})
endfunction()

# qx_add_fuzzer(<name> SOURCES ... [DEPS ...] [SEEDS_ONLY] [REPLAY input...]):
# a libFuzzer target (fuzz preset). Every build has the test <name>_replay
# (label fuzz), which runs the replay driver's fixed inputs (the empty one,
# each byte value, 4 KiB of noise; not with SEEDS_ONLY, for targets that
# play a whole movie or lab an input) and then the REPLAY inputs (files or
# folders: the target's seed corpus) through the target's entry point once
# each. Other builds link its sources with the replay driver
# (fuzz/support/ReplayMain.cpp) as the program <name>_replay; the fuzz
# preset runs the libFuzzer program itself over the same inputs, under its
# AddressSanitizer and UndefinedBehaviorSanitizer (fuzz/support/run_seeds.py).
# So a fuzz target that no longer compiles, or that aborts on its seeds,
# fails every build's tests, not only the fuzz tree's. The replay programs
# are linked without debug information (the fuzz preset's targets keep it):
# a failing seed is looked into there.
find_program(QX_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
function(qx_add_fuzzer name)
  cmake_parse_arguments(ARG "SEEDS_ONLY" "" "SOURCES;DEPS;REPLAY" ${ARGN})
  set(fixed --fixed)
  if(ARG_SEEDS_ONLY)
    set(fixed)
  endif()
  if(QX_BUILD_FUZZERS)
    add_executable(${name} ${ARG_SOURCES})
    qx_apply_flags(${name})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(QX_BUILD_TESTS)
      add_test(NAME ${name}_replay
        COMMAND ${QX_PYTHON3} ${PROJECT_SOURCE_DIR}/fuzz/support/run_seeds.py ${fixed} $<TARGET_FILE:${name}> ${ARG_REPLAY})
      qx_test_properties(fuzz properties)
      set_tests_properties(${name}_replay PROPERTIES ${properties})
      set_property(TEST ${name}_replay APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "TMPDIR=set:${QX_TEST_RUN}" "QX_TEST_TIMEOUT_SCALE=set:${QX_TEST_TIMEOUT_SCALE}")
    endif()
  else()
    add_library(${name} OBJECT ${ARG_SOURCES})
    qx_apply_flags(${name})
    target_include_directories(${name} SYSTEM PRIVATE ${QX_FUZZER_HEADERS})
    add_executable(${name}_replay ${PROJECT_SOURCE_DIR}/fuzz/support/ReplayMain.cpp $<TARGET_OBJECTS:${name}>)
    qx_apply_flags(${name}_replay)
    target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS} $<TARGET_NAME_IF_EXISTS:qx_test_support>)
    target_link_options(${name}_replay PRIVATE "LINKER:--strip-debug")
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${fixed} ${ARG_REPLAY})
    if(QX_BUILD_TESTS)
      # The fuzz label's limit, and the tests' run folder as TMPDIR, so that
      # a replay that crashes before its own clean-up leaves nothing in /tmp.
      qx_test_properties(fuzz properties)
      set_tests_properties(${name}_replay PROPERTIES ${properties})
      set_property(TEST ${name}_replay APPEND PROPERTY ENVIRONMENT_MODIFICATION "TMPDIR=set:${QX_TEST_RUN}")
    else()
      set_tests_properties(${name}_replay PROPERTIES LABELS fuzz)
    endif()
  endif()
  # Harnesses that make movies or sandboxes reuse the tests' helpers.
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} $<TARGET_NAME_IF_EXISTS:qx_test_support>)
endfunction()

# qx_fuzz_seed_folder(<target> COMMAND ... [COMMAND ...] DEPENDS ...): the
# build target <target> (part of all, and of the fuzz preset's target
# fuzzers: QX_FUZZ_SEED_TARGETS) runs the commands, which write seeds below
# the current binary folder, once and again when what they depend on
# changes (the writer, its script, the files it reads); a fuzz target's
# REPLAY names the folders they fill.
function(qx_fuzz_seed_folder target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.written)
  add_custom_command(OUTPUT ${stamp}
    ${ARGN}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    COMMENT "Writing the seeds of ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
  set_property(GLOBAL APPEND PROPERTY QX_FUZZ_SEED_TARGETS ${target})
endfunction()

# qx_fuzz_seeds(<writer> <folder>...): the seed writer program <writer>
# run in the build (qx_fuzz_seed_folder <writer>_written) as
# "<writer> <folder>...", each folder below the current binary folder.
function(qx_fuzz_seeds writer)
  set(folders)
  foreach(folder ${ARGN})
    list(APPEND folders ${CMAKE_CURRENT_BINARY_DIR}/${folder})
  endforeach()
  qx_fuzz_seed_folder(${writer}_written
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folders}
    COMMAND ${writer} ${folders}
    DEPENDS ${writer})
endfunction()

# qx_fuzz_seed_program(<writer> SOURCES ... DEPS ... FOLDERS <folder>...):
# the seed writer program <writer>, built from its sources against DEPS and
# run in the build as qx_fuzz_seeds does.
function(qx_fuzz_seed_program writer)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;FOLDERS" ${ARGN})
  add_executable(${writer} ${ARG_SOURCES})
  qx_apply_flags(${writer})
  target_link_libraries(${writer} PRIVATE ${ARG_DEPS})
  qx_fuzz_seeds(${writer} ${ARG_FOLDERS})
endfunction()

# qx_fuzzer_link_options(<name> <option>...): link options of a fuzz
# target, given to its replay program outside the fuzz preset.
function(qx_fuzzer_link_options name)
  if(TARGET ${name}_replay)
    target_link_options(${name}_replay PRIVATE ${ARGN})
  else()
    target_link_options(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# qx_programs_below(<dir> <out>): the executables defined in <dir> and the
# folders added below it.
function(qx_programs_below dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    qx_programs_below(${folder} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# qx_add_movie(<name> SOURCE <file.qvxs> [BODY plain|zlib|lzma] [VERSION N]):
# a movie written at build time by qvxwrite into the current binary folder.
# The target <name> builds it; its property QX_MOVIE_FILE holds the path.
function(qx_add_movie name)
  cmake_parse_arguments(ARG "" "SOURCE;BODY;VERSION" "" ${ARGN})
  if(NOT ARG_BODY)
    set(ARG_BODY plain)
  endif()
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.qvx)
  set(options --body=${ARG_BODY})
  if(ARG_VERSION)
    list(APPEND options --version=${ARG_VERSION})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND qvxwrite ${source} ${out} ${options}
    DEPENDS qvxwrite ${source}
    COMMENT "Writing movie ${name}.qvx")
  add_custom_target(${name} ALL DEPENDS ${out})
  set_target_properties(${name} PROPERTIES QX_MOVIE_FILE ${out})
endfunction()

# qx_add_dejavu_movie(<name> SOURCE <file.qvxs.in> CHARACTERS <text>): a movie
# whose @FONT_LINE@ is DejaVu Sans made into an embedded font (id 1) of those
# characters at build time (python3-fonttools), written as qx_add_movie does.
function(qx_add_dejavu_movie name)
  cmake_parse_arguments(ARG "" "SOURCE;CHARACTERS" "" ${ARGN})
  get_filename_component(in ${ARG_SOURCE} ABSOLUTE)
  set(font ${CMAKE_CURRENT_BINARY_DIR}/${name}-font.qvxs)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.qvxs)
  set(fontlines ${PROJECT_SOURCE_DIR}/tools/qvx/fontlines/font_lines.py)
  set(insert ${PROJECT_SOURCE_DIR}/examples/movies/InsertFont.cmake)
  add_custom_command(OUTPUT ${font}
    COMMAND /usr/bin/python3 ${fontlines} /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 1 "DejaVu Sans" "${ARG_CHARACTERS}" > ${font}
    DEPENDS ${fontlines} VERBATIM)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DFONT=${font} -DIN=${in} -DOUT=${source} -P ${insert}
    DEPENDS ${font} ${in} ${insert})
  qx_add_movie(${name} SOURCE ${source})
endfunction()
