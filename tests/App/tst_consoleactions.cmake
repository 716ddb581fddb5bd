inkvale_add_test(tst_consoleactions SOURCES tst_consoleactions.cpp LIBS inkvale_shell FAKE_PAD
  DESKTOP two-screen MOUNT_NAMESPACE ENVIRONMENT LANG=en_US.UTF-8 LANGUAGE=en_US LABELS threaded)
