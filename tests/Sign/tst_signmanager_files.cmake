# The facade's task files and signature outputs, on the same desktop and lists as tst_signmanager.
inkvale_add_test(tst_signmanager_files SOURCES tst_signmanager_files.cpp tst_signmanager_support.h LIBS inkvale_sign
                 FAKE_PAD DESKTOP two-screen MOUNT_NAMESPACE LABELS threaded)
