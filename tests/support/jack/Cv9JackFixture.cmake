# The JACK tests' server: one private JACK1 server (dummy backend, 48000 Hz, 256 frames) per build
# tree, started by the ctest fixture cv9_jackd before the first test that needs it and stopped after
# the last. The name comes from the build folder, so the plain and the sanitizer builds (and several
# work trees) each get their own server.
#
# cv9_jack_fixture() defines the fixture once and sets CV9_JACK_SERVER_NAME in the caller's scope.
# cv9_jack_test(NAME COMMAND ...) adds one ctest test that needs the server: it gets the fixture,
# JACK_DEFAULT_SERVER and CV9_SOURCE_DIR in its environment and the label "jack" (never "tsan": the
# MIDI library's own threads are not ours to instrument). The tests share the one server, so they
# take it in turn (resource lock cv9_jack_server): the MIDI library opens a port by its place in the
# server's current list, and another test's clients coming and going would move that place.
# LeakSanitizer reads the shared suppressions (the JACK library keeps a pool it never frees).

function(cv9_jack_fixture)
  get_property(name GLOBAL PROPERTY CV9_JACK_SERVER_NAME)
  if(NOT name)
    string(MD5 hash "${CMAKE_BINARY_DIR}")
    string(SUBSTRING "${hash}" 0 12 hash)
    set(name "cv9-test-${hash}")
    set(script ${PROJECT_SOURCE_DIR}/tests/support/jack/jackd-fixture.sh)
    set(state ${CMAKE_BINARY_DIR}/jack-fixture)
    add_test(NAME cv9_jackd_start COMMAND bash ${script} start ${name} ${state})
    add_test(NAME cv9_jackd_stop COMMAND bash ${script} stop ${name} ${state})
    set_tests_properties(cv9_jackd_start PROPERTIES FIXTURES_SETUP cv9_jackd LABELS jack)
    set_tests_properties(cv9_jackd_stop PROPERTIES FIXTURES_CLEANUP cv9_jackd LABELS jack)
    set_property(GLOBAL PROPERTY CV9_JACK_SERVER_NAME ${name})
  endif()
  set(CV9_JACK_SERVER_NAME ${name} PARENT_SCOPE)
endfunction()

function(cv9_jack_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "COMMAND" ${ARGN})
  cv9_jack_fixture()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED cv9_jackd
    RESOURCE_LOCK cv9_jack_server
    LABELS jack
    TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "JACK_DEFAULT_SERVER=${CV9_JACK_SERVER_NAME};CV9_SOURCE_DIR=${PROJECT_SOURCE_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
endfunction()

# cv9_jack_gtest(NAME SOURCES ... [DEPS ...]): a GoogleTest program run as one JACK test.
function(cv9_jack_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  cv9_test_program(${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS})
  cv9_jack_test(${name} COMMAND $<TARGET_FILE:${name}> TIMEOUT ${A_TIMEOUT})
endfunction()
