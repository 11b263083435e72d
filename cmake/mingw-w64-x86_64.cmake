# Cross-compiles actrep for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The programs are linked statically, so that they run with no DLL beside them. Tests run
# under wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ACTREP_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ACTREP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ACTREP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ACTREP_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ACTREP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-times and the threads library go into each program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine runs the tests in a prefix of the build's own, quietly. Its first start in a new prefix
# sets the prefix up, which takes a while.
find_program(ACTREP_WINE wine)
if(ACTREP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
      ${ACTREP_WINE})
endif()
