# The signing window's ink step and signature image against a bare QPainter segment and ImageMagick.
add_executable(bench_signwindow ${CMAKE_CURRENT_LIST_DIR}/signwindow.cpp)
# The capture library calls hidapi; the window never reaches the pad, so the real library only resolves it.
target_link_libraries(bench_signwindow PRIVATE inkvale_sign Qt5::Widgets benchmark::benchmark PkgConfig::HIDAPI)
