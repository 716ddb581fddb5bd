# The pad-screen search on each desktop layout that reaches a stage: one executable (one Xorg) per layout,
# each running the rows written for its layout.
foreach(_layout pad-410mm full-hd-right ratio-16-10 ratio-near-16-10 ratio-16-9 ratio-2-1 single mirror primary-right
                extended)
  inkvale_add_test(tst_signdevice_stages_${_layout} SOURCES tst_signdevice_stages.cpp LIBS inkvale_sign FAKE_PAD
                   DESKTOP ${_layout})
endforeach()
