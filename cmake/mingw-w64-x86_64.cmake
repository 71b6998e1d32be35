# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers.
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQG_MINGW_GLEW_DIR=...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QG_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: the win32 one has no std::mutex in GCC 12. Its
# pthread library is linked statically with the rest of the runtime.
set(CMAKE_C_COMPILER ${QG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QG_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QG_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${QG_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "ranlib")
set(CMAKE_OBJDUMP ${QG_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump")

set(CMAKE_FIND_ROOT_PATH /usr/${QG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built here run through Wine (see scripts/test-windows.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The shipped DLL carries no symbol table: Windows tools cannot read it and it
# doubles the size.
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Installed with the QarFX package (lib/cmake/QarFX), this file also names the
# package it came with, so an effect's project finds it with no other setting.
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/QarFXConfig.cmake")
  set(QarFX_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE PATH "The QarFX package this toolchain file came with")
endif()
