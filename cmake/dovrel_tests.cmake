# One GoogleTest binary per module: tests/<folder>/*.cpp -> <module>_tests.
# End-to-end scripts: tests/e2e/*.sh, each one ctest case, run against build/.

# dovrel_test_binary(<module> <sources>...): the GoogleTest binary
# <module>_tests of the sources, linked with the module.
function(dovrel_test_binary module)
  add_executable(${module}_tests ${ARGN})
  target_link_libraries(${module}_tests PRIVATE ${module} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${module}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  # Files a module's tests compare with (golden renderings) live beside them.
  target_compile_definitions(${module}_tests PRIVATE DOVREL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/${module}")
  dovrel_set_options(${module}_tests)
endfunction()

# dovrel_module_tests(<module> [EXCLUDE <regex>]): the binary of the module's
# tests/<module>/*.cpp, less the files matching
# the regex, and its ctest case <module>; nothing when no test is left.
function(dovrel_module_tests module)
  cmake_parse_arguments(arg "" "EXCLUDE" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${module}/*.cpp)
  if(arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()
  if(sources)
    dovrel_test_binary(${module} ${sources})
    add_test(NAME ${module} COMMAND ${module}_tests)
    # A hung test fails with its name instead of holding the run until CI gives up.
    set_tests_properties(${module} PROPERTIES TIMEOUT 300)
  endif()
endfunction()

find_package(GTest REQUIRED)

# The Windows cross build has its own list (run under Wine).
if(WIN32)
  include(dovrel_windows_tests)
  return()
endif()

set(DOVREL_TEST_MODULES core platform style config ui api client session history
    runtime widget markdown intro prompt changes repl cli)
foreach(module ${DOVREL_TEST_MODULES})
  dovrel_module_tests(${module})
  if(TEST ${module})
    set_tests_properties(${module} PROPERTIES ENVIRONMENT
      "DOVREL_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};DOVREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endforeach()

# Each module's includes match the dependencies it declares in CMakeLists.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME modules COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/modules/check_modules.py
  ${CMAKE_CURRENT_SOURCE_DIR})

file(GLOB e2e_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${e2e_scripts})
  get_filename_component(case ${script} NAME_WE)
  add_test(NAME e2e_${case} COMMAND bash ${script})
  set_tests_properties(e2e_${case} PROPERTIES TIMEOUT 300 ENVIRONMENT
    "DOVREL_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};DOVREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()

# The client's tests talk to a small loopback HTTP service of their own, the
# chat screen's tests drive turns against it, and the command line's tests
# probe a loopback stand-in of the service too.
foreach(tests client_tests repl_tests cli_tests)
  if(TARGET ${tests})
    if(NOT TARGET PkgConfig::httplib)
      pkg_check_modules(httplib REQUIRED IMPORTED_TARGET cpp-httplib)
    endif()
    target_link_libraries(${tests} PRIVATE PkgConfig::httplib)
  endif()
endforeach()
