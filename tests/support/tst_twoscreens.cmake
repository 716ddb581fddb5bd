inkvale_add_test(tst_twoscreens SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_twoscreens.cpp LIBS Qt5::Gui
                 DESKTOP two-screen LABELS platform)
