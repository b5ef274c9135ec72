# Host builds: the launcher's logic against the simulated Windows machine, with unit tests.
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(launcher STATIC ${LAUNCHER_SOURCES})
target_include_directories(launcher PUBLIC launcher platform)
# Every uninitialised local of the launcher starts as a repeated non-zero byte (0xFE with GCC,
# 0xAA with clang), never as zero: a buffer the launcher forgets to clear or terminate, or a byte it reads
# past what it filled, then shows in every test, whatever the stack happened to hold.
target_compile_options(launcher PRIVATE ${LAUNCHER_WARNINGS} ${LAUNCHER_LANGUAGE}
    -ftrivial-auto-var-init=pattern)

add_library(simulated_windows STATIC
    platform/simulated/machine.cpp
    platform/simulated/registry.cpp
    platform/simulated/file_system.cpp
    platform/simulated/environment.cpp
    platform/simulated/code_page.cpp
    platform/simulated/text_conversion.cpp
    platform/simulated/starts_and_boxes.cpp)
target_include_directories(simulated_windows PUBLIC platform platform/simulated)
target_compile_options(simulated_windows PRIVATE ${TEST_WARNINGS})

option(LAUNCH_FUZZ "Build the fuzz targets with libFuzzer (clang) instead of the unit tests" OFF)
set(LAUNCH_FUZZ_SECONDS 60 CACHE STRING "How long each bounded fuzz run lasts")

# Fuzz targets: with libFuzzer in the fuzz preset, a bounded run of each from the committed seed
# corpus; elsewhere linked with a replay main that runs the corpus, so that they never rot.
foreach(target tail launch)
    set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${target})
    if(LAUNCH_FUZZ)
        add_executable(${target}_fuzz fuzz/${target}_fuzz.cpp)
        target_link_options(${target}_fuzz PRIVATE -fsanitize=fuzzer)
        # New inputs go to the build tree; the committed corpus is only read.
        file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/corpus/${target})
        add_test(NAME fuzz.${target}
            COMMAND ${target}_fuzz -max_total_time=${LAUNCH_FUZZ_SECONDS} -print_final_stats=1
                    -timeout=10 ${CMAKE_BINARY_DIR}/corpus/${target} ${corpus})
        set_tests_properties(fuzz.${target} PROPERTIES TIMEOUT 900 LABELS fuzz)
    else()
        add_executable(${target}_fuzz fuzz/${target}_fuzz.cpp fuzz/replay_main.cpp)
        add_test(NAME fuzz_replay.${target} COMMAND ${target}_fuzz ${corpus})
    endif()
    target_include_directories(${target}_fuzz PRIVATE fuzz)
    target_link_libraries(${target}_fuzz PRIVATE launcher simulated_windows)
    target_compile_options(${target}_fuzz PRIVATE ${TEST_WARNINGS})
endforeach()

if(LAUNCH_FUZZ)
    return()
endif()

add_executable(unit_tests
    tests/unit/launch_decision_test.cpp
    tests/unit/install_path_test.cpp
    tests/unit/change_directory_test.cpp
    tests/unit/argument_tail_test.cpp
    tests/unit/entry_test.cpp
    tests/unit/fault_walk_test.cpp
    tests/unit/simulated_windows_test.cpp)
target_link_libraries(unit_tests PRIVATE launcher simulated_windows GTest::gtest_main)
target_compile_options(unit_tests PRIVATE ${TEST_WARNINGS})
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 30)
# The kit's registry text, which has no Windows calls, read on the host.
add_executable(registry_text_tests kit/registry_text.cpp winsupport/bytes_shown.cpp
    tests/unit/registry_text_test.cpp)
target_include_directories(registry_text_tests PRIVATE kit winsupport)
target_link_libraries(registry_text_tests PRIVATE GTest::gtest_main)
target_compile_options(registry_text_tests PRIVATE ${TEST_WARNINGS})
gtest_discover_tests(registry_text_tests DISCOVERY_TIMEOUT 30)
# The Windows library's text converters, the same source as on Windows, on the simulated machine's
# conversions: under code page 1252 and where UTF-8 is the ANSI code page.
add_executable(text_tests winsupport/convert.cpp winsupport/bytes_shown.cpp
    tests/unit/text_test.cpp)
target_include_directories(text_tests PRIVATE winsupport)
target_link_libraries(text_tests PRIVATE simulated_windows GTest::gtest_main)
target_compile_options(text_tests PRIVATE ${TEST_WARNINGS})
gtest_discover_tests(text_tests DISCOVERY_TIMEOUT 30)
include(${CMAKE_CURRENT_LIST_DIR}/diagnosis.cmake)
