# The window tests on Windows: the shared Qt Test programs of the control panel, the manager and the
# Qt adapters both share, and the manager's parts without a window, built from the same sources as
# on Linux and run under wine on Qt's offscreen platform, against the same servers and stand-ins.

find_package(Qt6 REQUIRED COMPONENTS Test)

# The stand-ins of the windows: the server KorvelManager manages, and the service manager.
target_sources(korvel_test_support PRIVATE ${KORVEL_SUPPORT}/standin_server.cpp
  ${KORVEL_SUPPORT}/standin_service_control.cpp)
target_link_libraries(korvel_test_support PRIVATE PkgConfig::HTTPLIB)
# The dump tool of the panel's backups (support/dump_tool.h).
target_sources(korvel_test_support PRIVATE ${KORVEL_SUPPORT}/windows/dump_tool.cpp)
target_compile_definitions(korvel_test_support PRIVATE KORVEL_STANDIN_DUMP="Z:$<TARGET_FILE:standin_dump>")
add_dependencies(korvel_test_support standin_dump)
add_library(korvel_window_test_support STATIC ${KORVEL_SUPPORT}/accessibility.cpp)
target_include_directories(korvel_window_test_support PUBLIC ${KORVEL_TESTS})
target_link_libraries(korvel_window_test_support PUBLIC Qt6::Widgets)

# The offscreen platform on Windows finds no fonts of its own: it draws with the DejaVu fonts the
# Linux runs have too (scripts/windows installs them), read through drive Z:.
set(KORVEL_TEST_FONT_DIR /usr/share/fonts/truetype/dejavu)

# What a test program with Qt loads, beside it: the compiler's runtime, Qt's DLLs, the offscreen
# platform.
korvel_compiler_runtime_dlls(runtime_dlls)
add_custom_target(korvel_test_qt_dlls
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${runtime_dlls} $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui>
    $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Test> ${CMAKE_CURRENT_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>
    ${CMAKE_CURRENT_BINARY_DIR}/platforms
  COMMENT "Placing Qt's DLLs beside the window tests" VERBATIM)

function(korvel_use_test_qt_dlls target)
  korvel_link_runtime_as_dlls(${target})
  add_dependencies(${target} korvel_test_qt_dlls)
endfunction()

# korvel_add_windows_qt_test(name [SERVERS] sources... [LINUX_ONLY functions...]): a Qt Test program,
# as korvel_add_windows_test makes a GoogleTest one; LINUX_ONLY names its test functions that are
# left out here.
function(korvel_add_windows_qt_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "SERVERS" "" "LINUX_ONLY")
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS} ${CMAKE_CURRENT_SOURCE_DIR}/window_test_environment.cpp)
  target_link_libraries(${name} PRIVATE korvel_test_support korvel_window_test_support korvel_gui Qt6::Test)
  target_compile_definitions(${name} PRIVATE KORVEL_TEST_FONT_DIR="Z:${KORVEL_TEST_FONT_DIR}")
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
  korvel_use_test_qt_dlls(${name})
  set(servers)
  if(ARG_SERVERS)
    set(servers --servers)
  endif()
  set(leave_out)
  if(ARG_LINUX_ONLY)
    list(JOIN ARG_LINUX_ONLY " " names)
    set(leave_out --leave-out "${names}")
  endif()
  add_test(NAME windows_${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine_test ${servers} --qt ${leave_out} $<TARGET_FILE:${name}>)
  set_tests_properties(windows_${name} PROPERTIES TIMEOUT 900
    ENVIRONMENT "KORVEL_SANDBOX=${KORVEL_LINUX_SANDBOX}")
endfunction()

# What is left out, and why: Windows has a desktop in every session, so the panel never meets a
# machine without a display (WithoutADisplay...); the panel's backups run the Windows stand-in dump
# tool, which does not log in, so no wrong password fails one (FailedManualBackupSaysSo); Windows
# keeps pipes apart from file names, so none can stand at the server log's place (APipe...); wine
# keeps no count of the bytes a process reads (GetProcessIoCounters gives 0), so reads cannot be
# measured (AHugeLine..., ATickReads...). Two cases are built of Linux's own calls and are not in
# the Windows build at all (#ifdef __linux__ in their files): the panel run as root in a user's
# folder (owners, modes, fork) and the manager's install through systemd's service control with
# pkexec standing in; window_windows_test holds the Windows counterparts of what differs.
korvel_add_windows_qt_test(gui_test ${KORVEL_TESTS}/gui/gui_test.cpp)

korvel_add_windows_qt_test(panel_window_test ${KORVEL_TESTS}/panel/panel_window_test.cpp
  ${KORVEL_TESTS}/panel/panel_fixture.cpp LINUX_ONLY WithoutADisplayTheProgramSaysSoAndEnds)
korvel_add_windows_qt_test(panel_operations_test SERVERS ${KORVEL_TESTS}/panel/panel_operations_test.cpp
  ${KORVEL_TESTS}/panel/panel_fixture.cpp LINUX_ONLY FailedManualBackupSaysSo)
foreach(test panel_window_test panel_operations_test)
  target_link_libraries(${test} PRIVATE korvel_panel)
endforeach()
target_compile_definitions(panel_window_test PRIVATE KORVEL_SERVIS_EXE="Z:$<TARGET_FILE:KorvelServis>")

korvel_add_windows_qt_test(main_form_test ${KORVEL_TESTS}/manager/main_form_test.cpp)
korvel_add_windows_qt_test(main_form_checks_test SERVERS ${KORVEL_TESTS}/manager/main_form_checks_test.cpp
  LINUX_ONLY APipeAsTheServerLogNeverHoldsTheWindow AHugeLineInProgressIsNotReadEveryTick)
korvel_add_windows_qt_test(service_controller_test ${KORVEL_TESTS}/manager/service_controller_test.cpp)
korvel_add_windows_qt_test(frm_tcp_monitor_test ${KORVEL_TESTS}/manager/frm_tcp_monitor_test.cpp)
foreach(test main_form_test main_form_checks_test service_controller_test frm_tcp_monitor_test)
  target_link_libraries(${test} PRIVATE korvel_manager)
endforeach()

# The manager's parts without a window.
korvel_add_windows_test(log_follower_test ${KORVEL_TESTS}/manager/log_follower_test.cpp
  LINUX_ONLY LogFollowerTest.APipeAtTheLogsPlaceIsNoLogAndNeverWaits
    LogFollowerTest.ATickReadsABoundedPartAndNeverTheLineInProgressAgain)
foreach(test monitor_replies_test server_api_client_test plain_ascii_test)
  korvel_add_windows_test(${test} ${KORVEL_TESTS}/manager/${test}.cpp)
endforeach()
foreach(test log_follower_test monitor_replies_test server_api_client_test plain_ascii_test)
  target_link_libraries(${test} PRIVATE korvel_manager)
  korvel_use_test_qt_dlls(${test})
endforeach()

# The Windows counterparts of what differs: program folders with backslashes and Turkish letters,
# KorvelServer.exe and its log, the rights prompt ("runas") through the Windows service control.
add_executable(standin_korvel_server standin_korvel_server.cpp)
target_link_options(standin_korvel_server PRIVATE -municode)
korvel_add_windows_qt_test(window_windows_test window_windows_test.cpp)
target_link_libraries(window_windows_test PRIVATE korvel_panel korvel_manager)
add_dependencies(window_windows_test standin_korvel_server)
target_compile_definitions(window_windows_test PRIVATE
  KORVEL_STANDIN_SERVER="Z:$<TARGET_FILE:standin_korvel_server>")
