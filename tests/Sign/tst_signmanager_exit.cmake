# A program ending with a capture running, under the preloaded fake pad: the exit releases the pad.
add_executable(tst_signmanager_exit_helper tst_signmanager_exit_helper.cpp)
target_link_libraries(tst_signmanager_exit_helper PRIVATE inkvale_sign PkgConfig::HIDAPI)
inkvale_add_test(tst_signmanager_exit SOURCES tst_signmanager_exit.cpp DESKTOP two-screen MOUNT_NAMESPACE
                 LABELS threaded)
target_compile_definitions(tst_signmanager_exit PRIVATE
  "INKVALE_EXIT_HELPER=\"$<TARGET_FILE:tst_signmanager_exit_helper>\"")
add_dependencies(tst_signmanager_exit tst_signmanager_exit_helper)
