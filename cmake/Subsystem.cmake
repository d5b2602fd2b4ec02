# add_subsystem(NAME [DEPENDS lib...] [PACKAGES target...])
# One static library per subsystem folder, built from every .cpp below it.
# Headers are included by folder, as "core/FObject.h", from the source root.
function(add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PACKAGES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_PACKAGES})
endfunction()

# add_subsystem_tests(NAME LIBS lib...)
# One GoogleTest program per test folder, built from every .cpp below it. Test suites whose
# name ends in "Concurrency" exercise threads; the ThreadSanitizer build registers only those.
# Every program lets allocations fail as they would without AddressSanitizer.
function(add_subsystem_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name}_tests ${sources} ${CMAKE_SOURCE_DIR}/tests/support/AllocatorMayReturnNull.cpp)
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(SANITIZE STREQUAL "thread")
    gtest_discover_tests(${name}_tests TEST_FILTER "*Concurrency.*" DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "${name};threads")
  else()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}")
  endif()
endfunction()
