# Tests that need a display run against their own Xvfb (run-with-display.sh), carry the label
# "display" and run one at a time: a web process starts in seconds alone, and in many more beside
# three others on a small machine. GTK and WebKit keep allocations until the process ends; LeakSanitizer reads the
# repository's suppressions for those libraries.
#
# cv9_display_test(NAME COMMAND ... [TIMEOUT s] [ENVIRONMENT ...] [LABELS ...]): one ctest test.
# cv9_display_gtest(NAME SOURCES ... [DEPS ...] [TIMEOUT s]): a GoogleTest program run as one test,
# so that its web view starts once.

set(CV9_DISPLAY_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-with-display.sh)
set(CV9_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/support/lsan.supp)

function(cv9_display_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "COMMAND;ENVIRONMENT;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 180)
  endif()
  add_test(NAME ${name} COMMAND bash ${CV9_DISPLAY_RUNNER} ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES
    LABELS "display;${A_LABELS}"
    RESOURCE_LOCK cv9_display
    TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "CV9_SOURCE_DIR=${PROJECT_SOURCE_DIR};LSAN_OPTIONS=suppressions=${CV9_LSAN_SUPPRESSIONS}:print_suppressions=0;${A_ENVIRONMENT}")
endfunction()

function(cv9_display_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  cv9_test_program(${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS})
  cv9_display_test(${name} COMMAND $<TARGET_FILE:${name}> TIMEOUT ${A_TIMEOUT})
endfunction()
