# The zh_CN catalogue is compiled in to check the window's translated texts.
inkvale_add_test(tst_signwindow SOURCES tst_signwindow.cpp $<TARGET_OBJECTS:inkvale_resources> LIBS inkvale_sign DISPLAY)
