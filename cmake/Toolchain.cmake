# Compiler settings shared by every target: warnings, sanitizers, ccache.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The test programs' precompiled headers are cached only when ccache is told to trust them.
  set(ccache_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher})
endif()

add_compile_options(-Wall -Wextra)

# The plug-in is a module the host may unload and load again. GCC binds the statics of inline
# functions and templates (the standard library's among them) as STB_GNU_UNIQUE, which makes the
# dynamic loader keep a module mapped for good: its second load would find the first one's
# torn-down state. The libraries that go into modules (add_subsystem) use plain weak symbols.
set(MODULE_COMPILE_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(MODULE_COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

# SANITIZE=address  : AddressSanitizer + UndefinedBehaviorSanitizer (the test build)
# SANITIZE=thread   : ThreadSanitizer (the threading tests)
set(SANITIZE "" CACHE STRING "Sanitizer build: '', 'address' or 'thread'")
if(SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT SANITIZE STREQUAL "")
  message(FATAL_ERROR "SANITIZE must be '', 'address' or 'thread', not '${SANITIZE}'")
endif()

# Fuzz builds (clang): every library gets libFuzzer's coverage instrumentation, so that the fuzzer
# sees the parsers it drives and not only the target's own file.
option(FUZZ_WITH_LIBFUZZER "Link fuzz targets with libFuzzer (clang only)" OFF)
# Fuzzing unoptimised code wastes most of the run: without a build type the fuzz build is
# optimised (-O1 keeps the sanitizers' reports readable).
if(FUZZ_WITH_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
  if(NOT CMAKE_BUILD_TYPE)
    add_compile_options(-O1 -g1)
  endif()
endif()
