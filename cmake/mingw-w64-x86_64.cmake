# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit Windows with Debian's mingw-w64, the POSIX-threads variant
# (std::thread and std::mutex need it). Used for Qt itself and for the tool.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(kt26_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kt26_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kt26_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${kt26_mingw}-windres)

# Headers and libraries from the mingw sysroot and the prefixes given; programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${kt26_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
