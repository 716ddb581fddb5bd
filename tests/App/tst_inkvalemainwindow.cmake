inkvale_add_test(tst_inkvalemainwindow SOURCES tst_inkvalemainwindow.cpp LIBS inkvale_shell FAKE_PAD DISPLAY
  ENVIRONMENT LANG=en_US.UTF-8 LANGUAGE=en_US)
