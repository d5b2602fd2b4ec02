# add_subsystem(NAME [DEPENDS lib...] [PACKAGES target...])
# One static library per subsystem folder, built from every .cpp below it.
# Headers are included by folder, as "core/base/FObject.h", from the source root.
# Class records and init procedures register themselves from static objects, and the linker drops
# a member of a static library that nothing references: a module that must offer every class
# (the plug-in) links these libraries with $<LINK_LIBRARY:WHOLE_ARCHIVE,...>.
function(add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PACKAGES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE ${MODULE_COMPILE_OPTIONS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_PACKAGES})
endfunction()

# add_test_support(NAME SOURCES file... LIBS lib...)
# Test helpers that several test programs use (an in-memory archive, fakes), compiled once.
function(add_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# add_subsystem_tests(NAME LIBS lib... [EXCLUDE file...])
# One GoogleTest program per test folder, built from every .cpp below it except the files that
# went into a test-support library (EXCLUDE, relative to the folder). Test suites whose
# name ends in "Concurrency" exercise threads; the ThreadSanitizer build compiles only the files
# that hold such suites (plus the support files without tests) and registers only those suites.
# Every program lets allocations fail as they would without AddressSanitizer.
function(add_subsystem_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(SANITIZE STREQUAL "thread")
    select_concurrency_test_sources(sources)
  endif()
  add_executable(${name}_tests ${sources} ${CMAKE_SOURCE_DIR}/tests/support/AllocatorMayReturnNull.cpp)
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(SANITIZE)
    # The tests themselves are not optimised: under a sanitizer their code generation is most of
    # the build's time (half of it at -O1), and the libraries they call keep their optimisation.
    target_compile_options(${name}_tests PRIVATE -O0)
  endif()
  # GoogleTest and the standard headers every test file reads, parsed once per program: with the
  # code generation halved, parsing them was a third of a test file's build.
  target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> <atomic> <chrono> <functional>
                            <map> <memory> <mutex> <string> <thread> <vector>)
  if(SANITIZE STREQUAL "thread")
    gtest_discover_tests(${name}_tests TEST_FILTER "*Concurrency.*" DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "${name};threads")
  else()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}")
  endif()
endfunction()

# Keeps the files that define a *Concurrency suite and the support files that define no test.
function(select_concurrency_test_sources list_name)
  set(support)
  set(concurrency)
  foreach(source IN LISTS ${list_name})
    file(STRINGS ${source} test_lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_[A-Z_]+)\\(")
    if(NOT test_lines)
      list(APPEND support ${source})
    elseif(test_lines MATCHES "\\([ \t]*[A-Za-z0-9_]*Concurrency[ \t]*,")
      list(APPEND concurrency ${source})
    endif()
  endforeach()
  set(${list_name} ${concurrency} ${support} PARENT_SCOPE)
endfunction()
