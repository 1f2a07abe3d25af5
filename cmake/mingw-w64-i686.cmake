# Cross-builds the 32-bit Windows Pelorin.exe with Debian's mingw-w64 compilers
# (package g++-mingw-w64-i686-posix). The posix flavour is the one with
# std::thread and the libgomp that OpenMP needs; the win32 flavour has neither.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Pelorin.exe must run without DLLs of the compiler beside it: libgcc, libstdc++
# and winpthread are linked in, and so is the OpenMP runtime, whose import
# library FindOpenMP would otherwise pick.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a
                OUTPUT_VARIABLE pelorine_static_gomp OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${pelorine_static_gomp}")
  set(OpenMP_gomp_LIBRARY "${pelorine_static_gomp}" CACHE FILEPATH "The static OpenMP runtime")
endif()

# The same goes for zlib (package libz-mingw-w64-dev): its static archive, not the
# import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
