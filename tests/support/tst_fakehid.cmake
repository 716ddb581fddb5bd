inkvale_add_test(tst_fakehid SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fakehid.cpp FAKE_PAD LABELS platform threaded)
