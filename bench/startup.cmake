# Start-up to first paint: the console program, a bare Qt program doing the console's required start-up
# work (bench/startup_bare.cpp, linked with the same resource collections) and an empty QMainWindow
# program, all built here in the same configuration and all ended by the same first-paint hook; and the
# runner that times them in turns.
add_executable(bench_startup_console ${PROJECT_SOURCE_DIR}/source/App/main.cpp ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_link_libraries(bench_startup_console PRIVATE inkvale_shell PkgConfig::HIDAPI)

add_executable(bench_startup_bare ${CMAKE_CURRENT_LIST_DIR}/startup_bare.cpp ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  $<TARGET_OBJECTS:inkvale_commonqt> $<TARGET_OBJECTS:inkvale_resources>)
add_dependencies(bench_startup_bare inkvale_commonqt inkvale_resources)
target_link_libraries(bench_startup_bare PRIVATE Qt5::Widgets)

add_executable(bench_startup_empty ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_compile_definitions(bench_startup_empty PRIVATE INKVALE_EMPTY_WINDOW)
target_link_libraries(bench_startup_empty PRIVATE Qt5::Widgets)

add_executable(bench_startup_runner ${CMAKE_CURRENT_LIST_DIR}/startup_runner.cpp)
