# Pen to ink through the facade and its signing window, beside two bare widget pipelines, with the fake pad
# (its hid_read wrapped to stamp each report) and the fixture mount of the tests.
add_executable(bench_signmanager ${CMAKE_CURRENT_LIST_DIR}/signmanager.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/fakehid.cpp ${PROJECT_SOURCE_DIR}/tests/support/fixturemount.cpp)
target_include_directories(bench_signmanager PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_signmanager PRIVATE "INKVALE_FIXTURES_DIR=\"${PROJECT_SOURCE_DIR}/tests/fixtures\"")
target_link_libraries(bench_signmanager PRIVATE inkvale_sign Qt5::Widgets Threads::Threads)
target_link_options(bench_signmanager PRIVATE -Wl,--wrap=hid_read)
