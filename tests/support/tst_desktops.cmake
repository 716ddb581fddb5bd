# What a Qt client that connects later sees of a desktop (every layout is checked through it).
add_executable(inkvale_qtscreens ${CMAKE_CURRENT_LIST_DIR}/qtscreens.cpp)
set_target_properties(inkvale_qtscreens PROPERTIES AUTOMOC OFF)
target_link_libraries(inkvale_qtscreens PRIVATE Qt5::Gui)

inkvale_add_test(tst_desktops SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktops.cpp LIBS Qt5::Gui
                 DESKTOP two-screen LABELS platform
                 ENVIRONMENT "INKVALE_QTSCREENS=$<TARGET_FILE:inkvale_qtscreens>")
