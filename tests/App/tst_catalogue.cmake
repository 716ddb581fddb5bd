inkvale_add_test(tst_catalogue SOURCES tst_catalogue.cpp LIBS inkvale_shell FAKE_PAD)
