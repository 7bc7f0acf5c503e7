# add_unit_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI])
# One GoogleTest executable per module, registered with CTest under the label
# "unit" (`ctest -L unit`: the fast tests, no program started, no real
# server). GUI tests run on the offscreen platform.
#
# The other labels: "e2e" (real program copies, real servers, the package),
# "fuzz_replay" (each fuzz corpus through its target; fast, so "unit" too)
# and "bench_smoke" (every benchmark once at a tiny size).
function(add_unit_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main project_warnings)
  add_test(NAME ${name} COMMAND ${name})
  set(env "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp second_deadlock_stack=1"
          "ASAN_OPTIONS=detect_leaks=1"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300 LABELS unit)
endfunction()
