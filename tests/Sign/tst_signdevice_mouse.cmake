# Offscreen: its cursor answers moves and positions without an X server.
inkvale_add_test(tst_signdevice_mouse SOURCES tst_signdevice_mouse.cpp LIBS inkvale_sign FAKE_PAD MOUNT_NAMESPACE
                 LABELS threaded)
