# Small helpers so each folder's CMakeLists.txt stays a few lines long.

# ts_library(NAME SOURCES a.cpp b.cpp DEPS lib1 lib2)
function(ts_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# ts_test(NAME SOURCES a_test.cpp DEPS lib) — one GoogleTest binary, cases discovered by ctest.
function(ts_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             TS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Built for a quick build: the game's libraries a test links keep their -O3, while the
  # test's own code only sets up, runs and compares, so -Og with line tables (enough for a
  # failure's backtrace) halves each file's compile. No float result changes: no fast-math,
  # and no fused multiply-add on the baseline x86-64 target at any level.
  # The heavy library headers most tests read are parsed once per test binary instead of once
  # per file. (The sanitizer and fuzz build keeps its own flags and plain includes.)
  if(NOT TS_FUZZ)
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og -g1>)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
                              <glm/glm.hpp> <glm/gtc/quaternion.hpp> <algorithm> <filesystem>
                              <fstream> <functional> <memory> <sstream> <string> <vector>)
  endif()
  # Test names carry their binary ("platform_tests.EngineTest.X") so `ctest -R platform` works.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "TS_ASSETS=${CMAKE_SOURCE_DIR}/assets")
endfunction()

# ts_bench(NAME SOURCES a_bench.cpp DEPS lib) — builds build/bench/bench_NAME.
function(ts_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(bench_${name} PRIVATE TS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Benchmarks count allocations by replacing operator new/delete with malloc/free;
  # g++ 12 mistakes that pairing for a mismatch.
  target_compile_options(bench_${name} PRIVATE -Wno-mismatched-new-delete)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
