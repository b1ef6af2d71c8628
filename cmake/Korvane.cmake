# korvane_test(<name> LABEL <label> SOURCES <src...> [LIBS <lib...>] [ENV <VAR=value...>])
# Builds one GoogleTest program and registers its tests under the module's CTest label; no test may run
# longer than five minutes, so a hung test fails instead of stalling the whole run.
function(korvane_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${T_ENV}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

# korvane_bench(<name> SOURCES <src...> [LIBS <lib...>]): a Google Benchmark program, built but not run as a test.
function(korvane_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()
