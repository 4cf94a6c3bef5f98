# Shared helpers for the project's own targets.

function(kolix_add_subdirectory_if_present dir)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${dir})
    endif()
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt,
# so test and benchmark folders join without editing a shared list.
function(kolix_add_all_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Warning flags for our own sources only (generated Qt code stays out of -Wshadow and friends).
# A switch that leaves out an enumerator fails the build everywhere, not only with
# KOLIX_WERROR: the switches over the flows' decisions name every step so that a new one
# cannot slip into another's branch.
function(kolix_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror=switch)
    if(KOLIX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# kolix_add_test(NAME name SOURCES ... LIBS ... [TIMEOUT s] [LABELS ...] [AS_ORDINARY_USER])
# A Qt Test executable run headless through tests/support/run-isolated, which gives each
# test a private HOME, XDG_RUNTIME_DIR and TMPDIR and reaps whatever the test left running.
# AS_ORDINARY_USER: file permissions hold for it as for an ordinary user, also when the suite
# runs as root (tests/support/without-permission-override).
function(kolix_add_test)
    cmake_parse_arguments(T "AS_ORDINARY_USER" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    kolix_target_defaults(${T_NAME})
    set(as_user)
    if(T_AS_ORDINARY_USER)
        set(as_user ${PROJECT_SOURCE_DIR}/tests/support/without-permission-override)
    endif()
    add_test(NAME ${T_NAME}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-isolated ${as_user}
                     $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# kolix_add_bench(NAME name SOURCES ... LIBS ...): a plain executable printing "name value" lines.
function(kolix_add_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
    kolix_target_defaults(${B_NAME})
    set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# kolix_add_fuzz_entry(TEST test_name FUZZER fuzzer_name ENTRY sources... CORPUS dir LIBS ...)
# One fuzz entry point (LLVMFuzzerTestOneInput, in the ENTRY sources): its saved corpus replays
# as a ctest case on every compiler, and where clang brings libFuzzer the same entry point
# fuzzes further (`<fuzzer> <corpus>`). With KOLIX_FUZZ the whole build carries the coverage
# instrumentation, so the fuzzer sees the libraries it drives and not only its own file; every
# fuzzer is listed with its corpus in <build>/fuzzers.txt for scripts/fuzz.
function(kolix_add_fuzz_entry)
    cmake_parse_arguments(F "" "TEST;FUZZER;CORPUS" "ENTRY;LIBS" ${ARGN})
    add_executable(${F_TEST} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay.cpp ${F_ENTRY})
    target_link_libraries(${F_TEST} PRIVATE ${F_LIBS})
    kolix_target_defaults(${F_TEST})
    add_test(NAME ${F_TEST}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-isolated $<TARGET_FILE:${F_TEST}>
                     ${F_CORPUS})
    set_tests_properties(${F_TEST} PROPERTIES TIMEOUT 300)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_executable(${F_FUZZER} ${F_ENTRY})
        target_compile_options(${F_FUZZER} PRIVATE -fsanitize=fuzzer)
        target_link_options(${F_FUZZER} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${F_FUZZER} PRIVATE ${F_LIBS})
        kolix_target_defaults(${F_FUZZER})
        set_property(GLOBAL APPEND PROPERTY KOLIX_FUZZERS
                     "${F_FUZZER} $<TARGET_FILE:${F_FUZZER}> ${F_CORPUS}")
    endif()
endfunction()

# Writes <build>/fuzzers.txt: one line per fuzzer, "name executable corpus". Called once, after
# every folder has added its entry points.
function(kolix_write_fuzzer_list)
    get_property(fuzzers GLOBAL PROPERTY KOLIX_FUZZERS)
    list(JOIN fuzzers "\n" lines)
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzzers.txt CONTENT "${lines}\n")
endfunction()
