inkvale_add_test(tst_padreport SOURCES tst_padreport.cpp LIBS inkvale_sign FAKE_PAD)
