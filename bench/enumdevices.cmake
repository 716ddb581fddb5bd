# EnumDevices on a large generated machine, mounted at the real paths by the tests' fixture mount.
add_executable(bench_enumdevices ${CMAKE_CURRENT_LIST_DIR}/bench_enumdevices.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/fixturemount.cpp)
target_include_directories(bench_enumdevices PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_enumdevices PRIVATE "INKVALE_FIXTURES_DIR=\"${PROJECT_SOURCE_DIR}/tests/fixtures\"")
target_link_libraries(bench_enumdevices PRIVATE inkvale_common Qt5::Core benchmark::benchmark)
