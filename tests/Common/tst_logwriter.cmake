inkvale_add_test(tst_logwriter SOURCES tst_logwriter.cpp LIBS inkvale_common LABELS threaded)
