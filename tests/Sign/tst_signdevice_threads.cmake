# On the two-screen desktop, where every screen search succeeds, so each round reaches the presence check.
inkvale_add_test(tst_signdevice_threads SOURCES tst_signdevice_threads.cpp LIBS inkvale_sign FAKE_PAD
                 DESKTOP two-screen LABELS threaded)
