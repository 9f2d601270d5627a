# Shared compile options for every target of the project: link `wavelo::options`.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(wavelo_options INTERFACE)
add_library(wavelo::options ALIAS wavelo_options)
target_compile_features(wavelo_options INTERFACE cxx_std_20)
# GCC 12 reports -Wrestrict and -Wstringop-overflow inside libstdc++ string code at -O2 where
# nothing overlaps (known false positives); they would fail CI builds under -Werror.
target_compile_options(wavelo_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict -Wno-stringop-overflow>)
# Set by ./dev on every build (ON in CI), so a directory configured earlier cannot lose it.
option(WAVELO_WERROR "Treat compiler warnings as errors" OFF)
if(WAVELO_WERROR)
  target_compile_options(wavelo_options INTERFACE -Werror)
endif()
target_compile_definitions(wavelo_options INTERFACE QT_NO_KEYWORDS)

option(WAVELO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(WAVELO_SANITIZE)
  target_compile_options(wavelo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(wavelo_options INTERFACE -fsanitize=address,undefined)
endif()

# Adds one module library from the .cpp files of its folder (subfolders included).
# Usage: wavelo_module(store DEPS <public deps> PRIVATE_DEPS <private deps>)
function(wavelo_module name)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(wavelo_${name} STATIC ${sources})
  add_library(wavelo::${name} ALIAS wavelo_${name})
  target_include_directories(wavelo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(wavelo_${name} PUBLIC wavelo::options ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# Every test gets a time limit: a test that hangs fails on its own instead of holding the run.
set(WAVELO_TEST_TIMEOUT 300 CACHE STRING "Seconds a single test may take")

# Gives every test of the calling directory the time limit (run at the end of the directory, so the
# tests added after the module's own are limited too).
function(wavelo_limit_tests)
  get_property(names DIRECTORY PROPERTY TESTS)
  foreach(t ${names})
    get_test_property(${t} TIMEOUT limit)
    if(NOT limit)
      set_tests_properties(${t} PROPERTIES TIMEOUT ${WAVELO_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

# Adds the GoogleTest program of one module from tests/<module>/*.cpp.
function(wavelo_test_module name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE wavelo::options ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
    WAVELO_CORPUS_DIR="${WAVELO_CORPUS_DIR}"
    WAVELO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    WAVELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       TIMEOUT ${WAVELO_TEST_TIMEOUT})
  cmake_language(DEFER CALL wavelo_limit_tests)
endfunction()
