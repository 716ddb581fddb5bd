inkvale_add_test(tst_filepro SOURCES tst_filepro.cpp LIBS inkvale_common LABELS threaded)
