inkvale_add_test(tst_tiplabel SOURCES tst_tiplabel.cpp LIBS inkvale_sign DISPLAY)
