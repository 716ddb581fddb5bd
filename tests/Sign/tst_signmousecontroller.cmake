inkvale_add_test(tst_signmousecontroller SOURCES tst_signmousecontroller.cpp LIBS inkvale_sign
                 DESKTOP two-screen)
