# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix threads
# variant, for std::thread and std::mutex), linked statically so the .exe
# needs no DLL beside it.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DDOVREL_WINDOWS_DEPS=$(scripts/build-windows-deps)
#
# DOVREL_WINDOWS_DEPS is the prefix with the cross-built libraries; libraries,
# headers and CMake packages are looked up only there and in the mingw-w64
# sysroot, never in the Linux system folders.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DOVREL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DOVREL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOVREL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${DOVREL_MINGW}-windres)

# Checks that CMake compiles on its own also see the prefix.
if(NOT DOVREL_WINDOWS_DEPS AND DEFINED ENV{DOVREL_WINDOWS_DEPS})
  set(DOVREL_WINDOWS_DEPS $ENV{DOVREL_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DOVREL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${DOVREL_MINGW} ${DOVREL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ and winpthreads runtimes linked in, not shipped as DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs under Wine.
find_program(DOVREL_WINE NAMES wine wine64)
if(DOVREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DOVREL_WINE})
endif()
