# Project-wide options, warning flags, sanitizers and the helpers every folder uses.

option(CV9_BUILD_TESTS "Build the GoogleTest suites" ON)
option(CV9_BUILD_BENCH "Build the Google Benchmark programs" ON)
option(CV9_WERROR "Treat warnings in our own code as errors" OFF)
set(CV9_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address,undefined' or 'thread'")

# Results must not depend on whether the compiler fuses multiply-adds.
add_compile_options(-ffp-contract=off)

if(CV9_SANITIZE)
  add_compile_options(-fsanitize=${CV9_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${CV9_SANITIZE})
  if(CV9_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# Warning flags for the project's own targets (third-party sources keep their own).
function(cv9_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CV9_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# cv9_library(name SOURCES ... [DEPS ...] [INCLUDES ...])
# A static library of one folder; its public include root is the repository root.
function(cv9_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${A_INCLUDES})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  cv9_warnings(${name})
endfunction()

# cv9_test(name SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest program registered with ctest case by case. Label "tsan" marks tests that drive
# two threads; CI runs those again under ThreadSanitizer.
find_package(GTest QUIET)
if(NOT TARGET cv9_tsan_tests)
  add_custom_target(cv9_tsan_tests)
endif()
# cv9_test_program(name SOURCES ... [DEPS ...]): the GoogleTest program alone, not registered.
function(cv9_test_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} cv9_test_source_tree GTest::gtest GTest::gmock GTest::gtest_main
                                        pthread)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  cv9_warnings(${name})
endfunction()
function(cv9_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  cv9_test_program(${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS})
  set(labels ${A_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  if("tsan" IN_LIST labels)
    add_dependencies(cv9_tsan_tests ${name})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" ENVIRONMENT "CV9_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, in name order.
# Folders shared by several areas (core/, fx/, midi/, tests/, tools/, bench/) use it.
function(cv9_add_existing_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
