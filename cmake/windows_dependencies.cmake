# The libraries of the Windows cross build (scripts/windows), under the target names the Linux
# build's lookups give them, so every target links the same way on both systems:
# Connector/C and libzip from the dependency cache, zlib from Debian's mingw-w64 package, GoogleTest
# from Debian's own sources, and the header-only libraries from Debian's headers.

set(KORVEL_CONNECTOR_C_DIR "" CACHE PATH "Connector/C built for Windows (scripts/windows deps)")
set(KORVEL_LIBZIP_DIR "" CACHE PATH "libzip built for Windows (scripts/windows deps)")
foreach(dir KORVEL_CONNECTOR_C_DIR KORVEL_LIBZIP_DIR)
  if(NOT EXISTS "${${dir}}/.korvel-complete")
    message(FATAL_ERROR "${dir} (${${dir}}) is no finished build of the dependency cache: run scripts/windows")
  endif()
endforeach()

# Windows 10 and later; the Win32 calls take UTF-16 text.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
# One file a program: the compiler's runtime, the thread library, zlib and libzip linked in.
add_link_options(-static)

set(KORVEL_MINGW_ZLIB /usr/x86_64-w64-mingw32/lib/libz.a)

add_library(PkgConfig::MARIADB INTERFACE IMPORTED)
target_include_directories(PkgConfig::MARIADB INTERFACE ${KORVEL_CONNECTOR_C_DIR}/include/mariadb)
target_link_libraries(PkgConfig::MARIADB INTERFACE
  ${KORVEL_CONNECTOR_C_DIR}/lib/mariadb/libmariadbclient.a ${KORVEL_MINGW_ZLIB}
  ws2_32 secur32 crypt32 bcrypt shlwapi advapi32)

add_library(PkgConfig::LIBZIP INTERFACE IMPORTED)
target_include_directories(PkgConfig::LIBZIP INTERFACE ${KORVEL_LIBZIP_DIR}/include)
target_link_libraries(PkgConfig::LIBZIP INTERFACE ${KORVEL_LIBZIP_DIR}/lib/libzip.a ${KORVEL_MINGW_ZLIB} bcrypt advapi32)

# Debian's header-only libraries, seen through a folder of their own: /usr/include as a whole would
# put the Linux C library's headers before mingw's.
set(KORVEL_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${KORVEL_HOST_HEADERS})
foreach(header fmt nlohmann httplib.h)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing: run scripts/windows")
  endif()
  file(CREATE_LINK /usr/include/${header} ${KORVEL_HOST_HEADERS}/${header} SYMBOLIC)
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${KORVEL_HOST_HEADERS})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${KORVEL_HOST_HEADERS})

add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
target_include_directories(PkgConfig::HTTPLIB SYSTEM INTERFACE ${KORVEL_HOST_HEADERS})
target_link_libraries(PkgConfig::HTTPLIB INTERFACE ws2_32 crypt32)

# What the Windows backend calls beyond the C runtime.
set(KORVEL_PLATFORM_LIBRARIES advapi32 shell32 ws2_32)
