# Cross-building for Debian 12 on arm64 with Debian's cross compiler, against the arm64
# sysroot of scripts/build-arm64-sysroot (made on first use, then taken from the cache).
# The programs run under qemu-user with that sysroot as their library root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

if(NOT TM60_ARM64_SYSROOT)
    set(TM60_ARM64_SYSROOT $ENV{TM60_ARM64_SYSROOT})
endif()
if(NOT TM60_ARM64_SYSROOT)
    set(make_sysroot ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-arm64-sysroot)
    execute_process(COMMAND ${make_sysroot} --print-dir
        OUTPUT_VARIABLE TM60_ARM64_SYSROOT OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS ${TM60_ARM64_SYSROOT}/.complete)
        execute_process(COMMAND ${make_sysroot} RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "The arm64 sysroot could not be made (scripts/build-arm64-sysroot)")
        endif()
    endif()
endif()
# try_compile reads this file again: it passes the sysroot on without asking the script.
set(ENV{TM60_ARM64_SYSROOT} ${TM60_ARM64_SYSROOT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TM60_ARM64_SYSROOT)

set(CMAKE_SYSROOT ${TM60_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${TM60_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config's .pc files of the sysroot, their paths under it (libmodbus, libmicrohttpd).
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TM60_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    ${TM60_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${TM60_ARM64_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(TM60_QEMU_AARCH64 qemu-aarch64-static)
if(TM60_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env QEMU_LD_PREFIX=${TM60_ARM64_SYSROOT}
        ${TM60_QEMU_AARCH64})
endif()
