# A million pen reports through the whole capture road, on the facade tests' desktop and lists. Under the
# sanitizers it runs several times slower; the count stays, only the time allowed grows.
if(INKVALE_SANITIZE)
  set(_soak_timeout 1800)
else()
  set(_soak_timeout 600)
endif()
inkvale_add_test(tst_soak SOURCES tst_soak.cpp tst_signmanager_support.h LIBS inkvale_sign FAKE_PAD
                 DESKTOP two-screen MOUNT_NAMESPACE TIMEOUT ${_soak_timeout} LABELS threaded)
