# Tests of the Windows build (cmake/mingw-w64.cmake), run by ctest under Wine:
# the unit-test binaries that need no real terminal, the Windows platform
# tests (tests/platform/windows/) and the smoke suite of the finished .exe
# against the Linux build's reference service (tests/windows/smoke.sh).
# Every test runs in one Wine prefix inside the build folder, never ~/.wine.
if(NOT DOVREL_WINE)
  message(FATAL_ERROR "wine is missing (scripts/install-deps installs it)")
endif()
get_filename_component(wine_dir ${DOVREL_WINE} DIRECTORY)
find_program(DOVREL_WINESERVER NAMES wineserver wineserver64 REQUIRED
             HINTS ${wine_dir} /usr/lib/wine)
set(DOVREL_LINUX_BUILD_DIR ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "Linux build folder holding dovrel-devserver for the smoke suite")

set(wine_env
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml="
  "DOVREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "DOVREL_BUILD_DIR=${CMAKE_BINARY_DIR}")

# The prefix is made once before any test; a persistent wineserver, started
# before wineboot so that wineboot uses it, spares every test the server's
# start-up, and is stopped after the last one. The stop passes when the server
# has already gone (`wineserver -k` then fails): there is nothing left to stop.
# Wine's background processes inherit wineboot's output and outlive it, so its
# output goes to a file: ctest would otherwise wait for them to close its pipe.
add_test(NAME wine_prefix
  COMMAND sh -c "mkdir -p \"$WINEPREFIX\" && ${DOVREL_WINESERVER} -p60 >/dev/null 2>&1; \
    ${DOVREL_WINE} wineboot -i >wineboot.log 2>&1 </dev/null || { cat wineboot.log; exit 1; }")
add_test(NAME wine_stop
  COMMAND sh -c "${DOVREL_WINESERVER} -k >/dev/null 2>&1; exit 0")
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_env}")
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${wine_env}")

function(dovrel_wine_test name)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_env}"
                       ${ARGN})
endfunction()

# Modules whose tests run on Windows as they are. Left out: the tests that set
# up a home folder through POSIX calls (config, ui, history, repl, cli: the
# smoke suite runs those paths on the real program) and the ones that need
# cpp-httplib, which Debian ships compiled for Linux only (client).
set(DOVREL_WINDOWS_TEST_MODULES core style api session runtime widget markdown intro changes)
# Single files that exercise POSIX-only things (terminfo files under /usr/share,
# a project folder made with mkdtemp and chmod).
set(DOVREL_WINDOWS_TEST_EXCLUDE "/runtime/terminfo_test\\.cpp$|/changes/apply_test\\.cpp$")
foreach(module ${DOVREL_WINDOWS_TEST_MODULES})
  dovrel_module_tests(${module} EXCLUDE "${DOVREL_WINDOWS_TEST_EXCLUDE}")
  if(TEST ${module})
    dovrel_wine_test(${module})
  endif()
endforeach()

# The platform module's Windows twins have Windows tests of their own.
file(GLOB platform_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/platform/windows/*.cpp)
if(platform_sources)
  dovrel_test_binary(platform ${platform_sources})
  # Inside a pseudo-terminal, so the console tests have a console.
  add_test(NAME platform COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/in_console.sh
           ${DOVREL_WINE} $<TARGET_FILE:platform_tests>)
  dovrel_wine_test(platform)
  set_property(TEST platform APPEND PROPERTY ENVIRONMENT DOVREL_CONSOLE=1)
endif()

# Presses Ctrl+C for the smoke suite: Wine has no other way to send a console
# control event to a program.
add_executable(dovrel-send-ctrl-c tests/windows/send_ctrl_c.cpp)
target_link_options(dovrel-send-ctrl-c PRIVATE -municode)
# The command line quoted as the program itself quotes it.
target_link_libraries(dovrel-send-ctrl-c PRIVATE platform)
dovrel_set_options(dovrel-send-ctrl-c)

add_test(NAME windows_smoke COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/smoke.sh)
dovrel_wine_test(windows_smoke TIMEOUT 600)
set_property(TEST windows_smoke APPEND PROPERTY ENVIRONMENT
  "DOVREL_DEVSERVER=${DOVREL_LINUX_BUILD_DIR}/dovrel-devserver" "DOVREL_WINE=${DOVREL_WINE}")
