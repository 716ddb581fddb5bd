# The program driver's helpers (drive.sh) and its smoke test on the unchanged program.
find_package(X11 REQUIRED)

# The program's own main under another name, so that the console is laid out exactly as it runs.
set(_main ${PROJECT_SOURCE_DIR}/source/App/main.cpp)
set_source_files_properties(${_main} PROPERTIES COMPILE_DEFINITIONS main=InkvaleMain)
add_executable(inkvale_console_places ${CMAKE_CURRENT_LIST_DIR}/consoleplaces.cpp ${_main})
# The fake pad in place of hidapi: laying the console out never reaches a real pad.
target_link_libraries(inkvale_console_places PRIVATE inkvale_fakehid_objects inkvale_shell)

add_executable(inkvale_close_window ${CMAKE_CURRENT_LIST_DIR}/closewindow.cpp)
set_target_properties(inkvale_close_window PROPERTIES AUTOMOC OFF)
target_link_libraries(inkvale_close_window PRIVATE X11::X11)

find_package(PNG REQUIRED)
add_executable(inkvale_grab ${CMAKE_CURRENT_LIST_DIR}/grab.cpp)
set_target_properties(inkvale_grab PROPERTIES AUTOMOC OFF)
target_link_libraries(inkvale_grab PRIVATE X11::X11 PNG::PNG)

add_executable(inkvale_fixture_exec ${CMAKE_CURRENT_LIST_DIR}/fixtureexec.cpp)
target_link_libraries(inkvale_fixture_exec PRIVATE inkvale_testsupport)

inkvale_add_test(tst_drive SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tst_drive.sh DESKTOP two-screen LABELS platform
                 TIMEOUT 600)

# The same for a driven script outside ctest (scripts/demo.sh), one NAME=VALUE a line.
string(REPLACE ";" "\n" _drive_env "${INKVALE_DRIVE_ENV};INKVALE_FAKEHID_PRELOAD=$<TARGET_FILE:inkvale_fakehid_preload>;INKVALE_PRELOAD_RUNTIME=${INKVALE_PRELOAD_RUNTIME}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/drive.env CONTENT "${_drive_env}\n")
