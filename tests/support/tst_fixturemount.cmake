inkvale_add_test(tst_fixturemount SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fixturemount.cpp MOUNT_NAMESPACE LABELS platform)
