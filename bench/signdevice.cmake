# The pad reader against bare Qt: the fake pad replays from memory in place of hidapi.
add_executable(bench_signdevice ${CMAKE_CURRENT_LIST_DIR}/signdevice.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/fakehid.cpp)
target_include_directories(bench_signdevice PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/Sign)
target_link_libraries(bench_signdevice PRIVATE inkvale_sign Qt5::Gui benchmark::benchmark)
