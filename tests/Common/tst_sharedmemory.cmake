inkvale_add_test(tst_sharedmemory SOURCES tst_sharedmemory.cpp LIBS inkvale_common
                 ENVIRONMENT TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tsan-qt.supp)
