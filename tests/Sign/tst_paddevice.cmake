inkvale_add_test(tst_paddevice SOURCES tst_paddevice.cpp LIBS inkvale_sign FAKE_PAD)
