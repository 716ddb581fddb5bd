inkvale_add_test(tst_signmousecontroller SOURCES tst_signmousecontroller.cpp LIBS inkvale_sign
                 DESKTOP two-screen)
# The guard's table on screens that show the same area, on two screens of the guarded size and on
# screens above one another.
foreach(_layout mirror-sign two-sign stacked)
  inkvale_add_test(tst_signmousecontroller_${_layout} SOURCES tst_signmousecontroller.cpp LIBS inkvale_sign
                   DESKTOP ${_layout})
endforeach()
