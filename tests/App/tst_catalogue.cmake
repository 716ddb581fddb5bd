inkvale_add_test(tst_catalogue SOURCES tst_catalogue.cpp LIBS inkvale_shell FAKE_PAD
  ENVIRONMENT LSAN_OPTIONS=suppressions=${INKVALE_TEST_SUPPORT_DIR}/lsan.supp)
