inkvale_add_test(tst_fakehidpreload SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fakehidpreload.cpp LABELS platform
                 ENVIRONMENT "INKVALE_FAKEHID_PROBE=$<TARGET_FILE:inkvale_fakehidprobe>")
