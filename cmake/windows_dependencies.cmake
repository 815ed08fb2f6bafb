# The libraries of the Windows cross build (scripts/windows), under the target names the Linux
# build's lookups give them, so every target links the same way on both systems:
# Connector/C, libzip and cpp-httplib from the dependency cache, zlib from Debian's mingw-w64
# package, GoogleTest from Debian's own sources, and {fmt} (header-only) and nlohmann/json from
# Debian's headers.

set(KORVEL_CONNECTOR_C_DIR "" CACHE PATH "Connector/C built for Windows (scripts/windows deps)")
set(KORVEL_LIBZIP_DIR "" CACHE PATH "libzip built for Windows (scripts/windows deps)")
set(KORVEL_HTTPLIB_DIR "" CACHE PATH "cpp-httplib's single header (scripts/windows deps)")
foreach(dir KORVEL_CONNECTOR_C_DIR KORVEL_LIBZIP_DIR KORVEL_HTTPLIB_DIR)
  if(NOT EXISTS "${${dir}}/.korvel-complete")
    message(FATAL_ERROR "${dir} (${${dir}}) is no finished build of the dependency cache: run scripts/windows")
  endif()
endforeach()

# Windows 10 and later; the Win32 calls take UTF-16 text.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
# One file a program: the compiler's runtime, the thread library, zlib, libzip and Connector/C
# linked in. The programs with Qt take the compiler's runtime as DLLs beside them instead, as Qt's
# own DLLs do: one C++ runtime in the process (korvel_finish_windows_programs below).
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
file(REMOVE_RECURSE ${KORVEL_HOST_HEADERS})
file(MAKE_DIRECTORY ${KORVEL_HOST_HEADERS})
foreach(header fmt nlohmann)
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
target_include_directories(PkgConfig::HTTPLIB SYSTEM INTERFACE ${KORVEL_HTTPLIB_DIR}/include)
target_link_libraries(PkgConfig::HTTPLIB INTERFACE ws2_32 crypt32)

# What the Windows backend calls beyond the C runtime.
set(KORVEL_PLATFORM_LIBRARIES advapi32 shell32 ws2_32 psapi bcrypt)

# Each program carries its manifest (cmake/windows/program.manifest: run as invoked, Windows 10)
# and an icon (packaging/windows/icons/ICON.ico): korvel_program_resources(target icon).
enable_language(RC)
set(KORVEL_PROGRAM_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/windows/program.manifest)
function(korvel_program_resources target icon)
  set(KORVEL_PROGRAM_ICON ${CMAKE_SOURCE_DIR}/packaging/windows/icons/${icon}.ico)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.rc.in ${CMAKE_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/${target}.rc)
endfunction()

# The compiler's runtime DLLs, for the programs and test programs that load Qt's DLLs.
function(korvel_compiler_runtime_dlls out)
  set(dlls)
  foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
      OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${dll}")
      set(dll /usr/x86_64-w64-mingw32/lib/${runtime})
    endif()
    list(APPEND dlls ${dll})
  endforeach()
  set(${out} ${dlls} PARENT_SCOPE)
endfunction()

# A program that loads Qt's DLLs takes the compiler's runtime as DLLs too, as Qt's own DLLs do: one
# C++ runtime in the process.
function(korvel_link_runtime_as_dlls target)
  get_target_property(options ${target} LINK_OPTIONS)
  list(REMOVE_ITEM options -static)
  set_target_properties(${target} PROPERTIES LINK_OPTIONS "${options}")
endfunction()

# A Qt program on a display: OUT receives the commands that put what it loads beside it: the
# runtime, Qt's Core, Gui and Widgets and any further Qt libraries named after OUT (Test), the
# windows platform and the style plugin.
function(korvel_use_qt_dlls program out)
  korvel_link_runtime_as_dlls(${program})
  korvel_compiler_runtime_dlls(dlls)
  foreach(library Core Gui Widgets ${ARGN})
    list(APPEND dlls $<TARGET_FILE:Qt6::${library}>)
  endforeach()
  set(folder $<TARGET_FILE_DIR:${program}>)
  set(${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} ${folder}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/platforms ${folder}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> ${folder}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> ${folder}/styles
    PARENT_SCOPE)
endfunction()

# With Qt, the DLLs a program loads go beside it in the build tree too (korvel_program_dlls), so it
# runs from there and the tests can copy it with them. Done once every target exists.
set(KORVEL_ICON_KorvelServis korvel-servis)
set(KORVEL_ICON_KorvelManager korvel-manager)
function(korvel_finish_windows_programs)
  set(copies)
  foreach(program KorvelServis KorvelManager)
    if(NOT TARGET ${program})
      continue()
    endif()
    korvel_program_resources(${program} ${KORVEL_ICON_${program}})
    if(KORVEL_WITH_GUI)
      find_package(Qt6 REQUIRED COMPONENTS Widgets)  # its targets, here in the top folder
      korvel_use_qt_dlls(${program} program_copies)
      list(APPEND copies ${program_copies})
    endif()
  endforeach()
  if(copies)
    add_custom_target(korvel_program_dlls ALL ${copies} DEPENDS KorvelServis
      COMMENT "Placing the DLLs beside the programs" VERBATIM)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korvel_finish_windows_programs)
