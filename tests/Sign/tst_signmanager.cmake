# The facade on the two-screen desktop, with the fake pad found on the desktop-with-pad lists.
inkvale_add_test(tst_signmanager SOURCES tst_signmanager.cpp tst_signmanager_support.h LIBS inkvale_sign FAKE_PAD
                 DESKTOP two-screen MOUNT_NAMESPACE LABELS threaded)
