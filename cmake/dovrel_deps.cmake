# Third-party libraries. Linux: all from Debian packages (scripts/install-deps).
# Windows (cross build, cmake/mingw-w64.cmake): static libraries built from the
# same Debian sources by scripts/build-windows-deps into DOVREL_WINDOWS_DEPS,
# with the header-only libraries copied beside them.
# Either way the modules link the same names: fmt::fmt, nlohmann_json::nlohmann_json,
# tomlplusplus::tomlplusplus, CLI11::CLI11, ${DOVREL_UTF8PROC}, ${DOVREL_CMARK},
# ${DOVREL_CURL} and ${DOVREL_PLATFORM_LIBS}.
find_package(Threads REQUIRED)

if(WIN32)
  if(NOT DOVREL_WINDOWS_DEPS)
    message(FATAL_ERROR "DOVREL_WINDOWS_DEPS is not set: run scripts/build-windows-deps "
                        "and pass its output (make windows does both)")
  endif()
  set(DOVREL_WINDOWS_DEPS ${DOVREL_WINDOWS_DEPS} CACHE PATH "Prefix of the cross-built libraries")

  # dovrel_static_lib(target library DEFINES ... LIBS ...): one prebuilt static library.
  function(dovrel_static_lib target library)
    cmake_parse_arguments(L "" "" "DEFINES;LIBS" ${ARGN})
    # Not cached: a new prefix (another version of the sources) must be seen.
    unset(${target}_LIBRARY CACHE)
    find_library(${target}_LIBRARY NAMES ${library} REQUIRED NO_CACHE NO_DEFAULT_PATH
                 PATHS ${DOVREL_WINDOWS_DEPS}/lib)
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${target}_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${DOVREL_WINDOWS_DEPS}/include
      INTERFACE_COMPILE_DEFINITIONS "${L_DEFINES}"
      INTERFACE_LINK_LIBRARIES "${L_LIBS}")
  endfunction()

  # Header-only libraries; fmt is compiled into every user (FMT_HEADER_ONLY).
  foreach(lib fmt::fmt nlohmann_json::nlohmann_json tomlplusplus::tomlplusplus CLI11::CLI11)
    add_library(${lib} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${lib} PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${DOVREL_WINDOWS_DEPS}/include)
  endforeach()
  set_property(TARGET fmt::fmt PROPERTY INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)

  # Without the *_STATIC defines the headers declare every function dllimport.
  dovrel_static_lib(dovrel_utf8proc utf8proc DEFINES UTF8PROC_STATIC)
  dovrel_static_lib(dovrel_cmark_core cmark-gfm DEFINES CMARK_GFM_STATIC_DEFINE)
  dovrel_static_lib(dovrel_cmark cmark-gfm-extensions
    DEFINES CMARK_GFM_STATIC_DEFINE CMARK_GFM_EXTENSIONS_STATIC_DEFINE LIBS dovrel_cmark_core)
  dovrel_static_lib(dovrel_curl curl DEFINES CURL_STATICLIB
    LIBS ws2_32 crypt32 bcrypt secur32 advapi32 iphlpapi normaliz)
  set(DOVREL_UTF8PROC dovrel_utf8proc)
  set(DOVREL_CMARK dovrel_cmark)
  set(DOVREL_CURL dovrel_curl)
  set(DOVREL_PLATFORM_LIBS Threads::Threads advapi32 shell32 ole32 user32 kernel32)
else()
  find_package(PkgConfig REQUIRED)
  find_package(fmt REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(tomlplusplus REQUIRED)
  find_package(CLI11 REQUIRED)
  pkg_check_modules(utf8proc REQUIRED IMPORTED_TARGET libutf8proc)
  pkg_check_modules(cmark REQUIRED IMPORTED_TARGET libcmark-gfm)
  find_library(CMARK_EXTENSIONS cmark-gfm-extensions REQUIRED)
  target_link_libraries(PkgConfig::cmark INTERFACE ${CMARK_EXTENSIONS})
  pkg_check_modules(libsecret REQUIRED IMPORTED_TARGET libsecret-1)
  pkg_check_modules(curl REQUIRED IMPORTED_TARGET libcurl)
  set(DOVREL_UTF8PROC PkgConfig::utf8proc)
  set(DOVREL_CMARK PkgConfig::cmark)
  set(DOVREL_CURL PkgConfig::curl)
  set(DOVREL_PLATFORM_LIBS Threads::Threads PkgConfig::libsecret)
endif()
