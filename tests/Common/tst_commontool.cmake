inkvale_add_test(tst_commontool SOURCES tst_commontool.cpp LIBS inkvale_common LABELS threaded)
