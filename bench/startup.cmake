# Start-up to first paint: the console program against an empty QMainWindow program, both built here
# in the same configuration and both ended by the same first-paint hook.
add_executable(bench_startup_console ${PROJECT_SOURCE_DIR}/source/App/main.cpp ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_link_libraries(bench_startup_console PRIVATE inkvale_shell PkgConfig::HIDAPI)

add_executable(bench_startup_empty ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_compile_definitions(bench_startup_empty PRIVATE INKVALE_EMPTY_WINDOW)
target_link_libraries(bench_startup_empty PRIVATE Qt5::Widgets)
