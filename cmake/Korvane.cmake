# korvane_test(<name> LABEL <label> [QT] SOURCES <src...> [LIBS <lib...>] [ENV <VAR=value...>])
# Builds one GoogleTest program and registers its tests under the module's CTest label; no test may run
# longer than five minutes, so a hung test fails instead of stalling the whole run. Every program's main gives
# it a registry store and XDG folders of its own (platform/core/testing/TestHome.h).
# QT: a GUI test. Its main makes the QApplication (platform/ui/testing/QtTestMain.cpp), it links platform_ui and
# runs with QT_QPA_PLATFORM=offscreen; under the sanitizers the leak checker skips the process-lifetime
# allocations of the system's Qt and font libraries.
add_library(korvane_test_main STATIC ${PROJECT_SOURCE_DIR}/platform/core/testing/TestMain.cpp)
target_link_libraries(korvane_test_main PUBLIC GTest::gtest)

function(korvane_test name)
  cmake_parse_arguments(T "QT" "LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_QT)
    list(APPEND T_LIBS korvane_test_main)
  else()
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/platform/ui/testing/QtTestMain.cpp)
    list(APPEND T_LIBS platform_ui)
    list(APPEND T_ENV QT_QPA_PLATFORM=offscreen)
    if(KORVANE_SANITIZE)
      list(APPEND T_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/ui/testing/lsan-qt.supp")
    endif()
  endif()
  add_executable(${name} ${T_SOURCES})
  # Test sources are compiled without optimisation: optimising them took most of a cold build's compile time
  # (over twice as long per file under the sanitizers), while the code under test keeps the build's flags.
  target_compile_options(${name} PRIVATE -O0)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  # An empty ENVIRONMENT would swallow the next property name (it did: TIMEOUT went unset), so it is named only
  # when there is one.
  set(env_property)
  if(T_ENV)
    set(env_property ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${T_LABEL}" ${env_property} TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

# korvane_bench(<name> [QT] SOURCES <src...> [LIBS <lib...>]): a Google Benchmark program, built but not run as a
# test. QT gives it the shared main that runs the benchmarks inside an offscreen QApplication.
function(korvane_bench name)
  cmake_parse_arguments(B "QT" "" "SOURCES;LIBS" ${ARGN})
  if(B_QT)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    list(APPEND B_SOURCES ${PROJECT_SOURCE_DIR}/bench/QtBenchMain.cpp)
    list(APPEND B_LIBS Qt6::Widgets)
  endif()
  # The program's heap policy (bench/BenchHeap.cpp), so a benchmark times what the program does.
  add_executable(${name} ${B_SOURCES} ${PROJECT_SOURCE_DIR}/bench/BenchHeap.cpp)
  # Under the sanitizers a benchmark's timings mean nothing; the build only checks that it compiles and links, so
  # its own sources go without instrumentation or debug information (the libraries it links keep theirs).
  if(KORVANE_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 -g0 -fno-sanitize=all)
  endif()
  target_link_libraries(${name} PRIVATE ${B_LIBS} platform_core benchmark::benchmark Threads::Threads)
endfunction()
