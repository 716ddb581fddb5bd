inkvale_add_test(tst_commonresources SOURCES tst_commonresources.cpp LIBS inkvale_common
  ENVIRONMENT LSAN_OPTIONS=suppressions=${INKVALE_TEST_SUPPORT_DIR}/lsan.supp)
