# One GoogleTest binary per module: tests/<folder>/*.cpp -> <module>_tests.
# End-to-end scripts: tests/e2e/*.sh, each one ctest case, run against build/.
# The Windows cross build has its own list (run under Wine).
if(WIN32)
  include(dovrel_windows_tests)
  return()
endif()

find_package(GTest REQUIRED)

set(DOVREL_TEST_MODULES core platform style config ui api client session history
    runtime widget markdown intro repl cli)
foreach(module ${DOVREL_TEST_MODULES})
  set(dir ${module})
  if(module STREQUAL "intro")
    set(dir ui/intro)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(sources)
    add_executable(${module}_tests ${sources})
    target_link_libraries(${module}_tests PRIVATE ${module} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${module}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    dovrel_set_options(${module}_tests)
    add_test(NAME ${module} COMMAND ${module}_tests)
    set_tests_properties(${module} PROPERTIES ENVIRONMENT
      "DOVREL_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};DOVREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endforeach()

file(GLOB e2e_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${e2e_scripts})
  get_filename_component(case ${script} NAME_WE)
  add_test(NAME e2e_${case} COMMAND bash ${script})
  set_tests_properties(e2e_${case} PROPERTIES TIMEOUT 300 ENVIRONMENT
    "DOVREL_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};DOVREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()

# The client's tests talk to a small loopback HTTP service of their own.
if(TARGET client_tests)
  pkg_check_modules(httplib REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(client_tests PRIVATE PkgConfig::httplib)
endif()

# The chat screen's tests drive turns against the same loopback service.
if(TARGET repl_tests)
  if(NOT TARGET PkgConfig::httplib)
    pkg_check_modules(httplib REQUIRED IMPORTED_TARGET cpp-httplib)
  endif()
  target_link_libraries(repl_tests PRIVATE PkgConfig::httplib)
endif()

# The command line's tests probe a loopback stand-in of the service too.
if(TARGET cli_tests)
  if(NOT TARGET PkgConfig::httplib)
    pkg_check_modules(httplib REQUIRED IMPORTED_TARGET cpp-httplib)
  endif()
  target_link_libraries(cli_tests PRIVATE PkgConfig::httplib)
endif()
