# On the two-screen desktop, where every search finds the pad screen by its size, so a pad opened again
# finds its screen again.
inkvale_add_test(tst_signdevice_reader SOURCES tst_signdevice_reader.cpp LIBS inkvale_sign FAKE_PAD
                 DESKTOP two-screen MOUNT_NAMESPACE LABELS threaded)
