# Third-party libraries. Linux: Debian packages (scripts/install-deps), and a
# static libcurl built from Debian's curl source by scripts/build-curl; all of
# them linked into the program, so it starts without loading a shared library
# beyond the C library (the credential store speaks D-Bus itself).
# Windows (cross build, cmake/mingw-w64.cmake): static libraries built from the
# same Debian sources by scripts/build-windows-deps into DOVREL_WINDOWS_DEPS,
# with the header-only libraries copied beside them.
# Either way the modules link the same names: fmt::fmt, nlohmann_json::nlohmann_json,
# RapidJSON::RapidJSON, tomlplusplus::tomlplusplus, CLI11::CLI11, ${DOVREL_UTF8PROC}, ${DOVREL_CMARK},
# ${DOVREL_CURL} and ${DOVREL_PLATFORM_LIBS}.
find_package(Threads REQUIRED)

# dovrel_static_lib(target library PREFIX dir DEFINES ... LIBS ...): one
# prebuilt static library with its headers under dir.
function(dovrel_static_lib target library)
  cmake_parse_arguments(L "" "PREFIX" "DEFINES;LIBS" ${ARGN})
  # Not cached: a new prefix (another version of the sources) must be seen.
  unset(${target}_LIBRARY CACHE)
  find_library(${target}_LIBRARY NAMES ${library} REQUIRED NO_CACHE NO_DEFAULT_PATH
               PATHS ${L_PREFIX}/lib)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${target}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${L_PREFIX}/include
    INTERFACE_COMPILE_DEFINITIONS "${L_DEFINES}"
    INTERFACE_LINK_LIBRARIES "${L_LIBS}")
endfunction()

# The header-only libraries, fmt and toml++ included: compiled into each user
# (Debian ships both as shared libraries, which the program would then load at
# every start). include_dir is empty where they sit in the system's.
function(dovrel_header_only_libs include_dir)
  foreach(lib fmt::fmt nlohmann_json::nlohmann_json RapidJSON::RapidJSON tomlplusplus::tomlplusplus CLI11::CLI11)
    add_library(${lib} INTERFACE IMPORTED GLOBAL)
    if(include_dir)
      set_target_properties(${lib} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${include_dir})
    endif()
  endforeach()
  set_property(TARGET fmt::fmt PROPERTY INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
  set_property(TARGET tomlplusplus::tomlplusplus PROPERTY INTERFACE_COMPILE_DEFINITIONS
               TOML_HEADER_ONLY=1)
  # Every x86-64 processor has SSE2: strings are scanned 16 bytes at a time.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set_property(TARGET RapidJSON::RapidJSON PROPERTY INTERFACE_COMPILE_DEFINITIONS RAPIDJSON_SSE2)
  endif()
endfunction()

if(WIN32)
  if(NOT DOVREL_WINDOWS_DEPS)
    message(FATAL_ERROR "DOVREL_WINDOWS_DEPS is not set: run scripts/build-windows-deps "
                        "and pass its output (make windows does both)")
  endif()
  set(DOVREL_WINDOWS_DEPS ${DOVREL_WINDOWS_DEPS} CACHE PATH "Prefix of the cross-built libraries")

  dovrel_header_only_libs(${DOVREL_WINDOWS_DEPS}/include)

  # Without the *_STATIC defines the headers declare every function dllimport.
  dovrel_static_lib(dovrel_utf8proc utf8proc PREFIX ${DOVREL_WINDOWS_DEPS}
    DEFINES UTF8PROC_STATIC)
  dovrel_static_lib(dovrel_cmark_core cmark-gfm PREFIX ${DOVREL_WINDOWS_DEPS}
    DEFINES CMARK_GFM_STATIC_DEFINE)
  dovrel_static_lib(dovrel_cmark cmark-gfm-extensions PREFIX ${DOVREL_WINDOWS_DEPS}
    DEFINES CMARK_GFM_STATIC_DEFINE CMARK_GFM_EXTENSIONS_STATIC_DEFINE LIBS dovrel_cmark_core)
  dovrel_static_lib(dovrel_curl curl PREFIX ${DOVREL_WINDOWS_DEPS}
    DEFINES CURL_STATICLIB
    LIBS ws2_32 crypt32 bcrypt secur32 advapi32 iphlpapi normaliz)
  set(DOVREL_UTF8PROC dovrel_utf8proc)
  set(DOVREL_CMARK dovrel_cmark)
  set(DOVREL_CURL dovrel_curl)
  set(DOVREL_PLATFORM_LIBS Threads::Threads advapi32 shell32 ole32 user32 kernel32)
else()
  find_package(PkgConfig REQUIRED)
  foreach(header fmt/format.h nlohmann/json.hpp rapidjson/reader.h toml++/toml.h CLI/CLI.hpp)
    string(MAKE_C_IDENTIFIER ${header} id)
    find_path(DOVREL_HEADER_${id} ${header} REQUIRED)
  endforeach()
  dovrel_header_only_libs("")
  # Debian's static archives of utf8proc and cmark-gfm.
  foreach(lib utf8proc cmark-gfm cmark-gfm-extensions)
    find_library(DOVREL_STATIC_${lib} NAMES lib${lib}.a REQUIRED)
  endforeach()
  add_library(dovrel_utf8proc INTERFACE)
  target_link_libraries(dovrel_utf8proc INTERFACE ${DOVREL_STATIC_utf8proc})
  target_compile_definitions(dovrel_utf8proc INTERFACE UTF8PROC_STATIC)
  add_library(dovrel_cmark INTERFACE)
  target_link_libraries(dovrel_cmark INTERFACE ${DOVREL_STATIC_cmark-gfm-extensions}
                        ${DOVREL_STATIC_cmark-gfm})
  target_compile_definitions(dovrel_cmark INTERFACE CMARK_GFM_STATIC_DEFINE
                             CMARK_GFM_EXTENSIONS_STATIC_DEFINE)
  # libcurl with only HTTP/1.1 and HTTP/2 over OpenSSL, built by
  # scripts/build-curl (cached outside the tree) and linked statically with
  # Debian's static OpenSSL and nghttp2, so no TLS or HTTP library is loaded
  # at start. DOVREL_CURL_PREFIX names a prefix built elsewhere.
  set(DOVREL_CURL_PREFIX "" CACHE PATH "Prefix of a static libcurl (empty: scripts/build-curl)")
  set(curl_prefix ${DOVREL_CURL_PREFIX})
  if(NOT curl_prefix)
    message(STATUS "libcurl: scripts/build-curl (the first run builds it, later runs find it cached)")
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-curl
                    OUTPUT_VARIABLE curl_prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE curl_rc)
    if(NOT curl_rc EQUAL 0)
      message(FATAL_ERROR "scripts/build-curl failed (${curl_rc})")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${CMAKE_SOURCE_DIR}/scripts/build-curl
                 ${CMAKE_SOURCE_DIR}/scripts/lib/debian-source.sh)
  endif()
  foreach(lib ssl crypto nghttp2)
    find_library(DOVREL_STATIC_${lib} NAMES lib${lib}.a REQUIRED)
  endforeach()
  dovrel_static_lib(dovrel_curl curl PREFIX ${curl_prefix} DEFINES CURL_STATICLIB
    LIBS ${DOVREL_STATIC_nghttp2} ${DOVREL_STATIC_ssl} ${DOVREL_STATIC_crypto} Threads::Threads
         ${CMAKE_DL_LIBS})

  set(DOVREL_UTF8PROC dovrel_utf8proc)
  set(DOVREL_CMARK dovrel_cmark)
  set(DOVREL_CURL dovrel_curl)
  # The credential store's encrypted Secret Service session uses the same
  # static libcrypto as TLS. Named through a target of its own, so the link
  # line keeps libcrypto right after libssl too (where curl's list puts it)
  # instead of only at its end: laid out there, a start touches some 300 KB
  # less of the program (`version` peaks at 4.9 MiB instead of 5.3).
  add_library(dovrel_crypto STATIC IMPORTED GLOBAL)
  set_target_properties(dovrel_crypto PROPERTIES IMPORTED_LOCATION ${DOVREL_STATIC_crypto})
  set(DOVREL_PLATFORM_LIBS Threads::Threads dovrel_crypto ${CMAKE_DL_LIBS})
endif()
