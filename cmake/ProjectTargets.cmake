# Target helpers shared by every subsystem: the common flags, one static
# library per subsystem folder, labelled tests and benchmarks.

# Flags every target gets. NaN, negative zero and exact double results are
# observable behaviour, hence no contraction and no fast-math.
set(QX_COMMON_FLAGS -fno-strict-aliasing -ffp-contract=off -fwrapv -Wall -Wextra
    -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QX_COMMON_FLAGS -flifetime-dse=1)
endif()

function(qx_apply_flags target)
  target_compile_options(${target} PRIVATE ${QX_COMMON_FLAGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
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

# The CTest label of a test is the top-level folder below tests/ it lives in.
function(qx_label_for_dir out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# qx_add_test(<name> SOURCES ... [DEPS ...] [ENV ...])
function(qx_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV" ${ARGN})
  qx_label_for_dir(label)
  add_executable(${name} ${ARG_SOURCES})
  qx_apply_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} ENVIRONMENT "${ARG_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# qx_add_benchmark(<name> SOURCES ... [DEPS ...]): prints figures, asserts nothing.
function(qx_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qx_apply_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY QX_BENCHMARKS ${name})
endfunction()

# qx_add_fuzzer(<name> SOURCES ... [DEPS ...]): a libFuzzer target (fuzz preset).
function(qx_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qx_apply_flags(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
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
