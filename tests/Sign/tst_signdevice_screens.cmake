inkvale_add_test(tst_signdevice_screens SOURCES tst_signdevice_screens.cpp LIBS inkvale_sign FAKE_PAD
                 DESKTOP two-screen MOUNT_NAMESPACE LABELS threaded)
