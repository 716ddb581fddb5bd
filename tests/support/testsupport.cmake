# The support library every test links: fixture mounts, desktop helpers, processes with the fake pad.
add_library(inkvale_testsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fakepadprocess.cpp ${CMAKE_CURRENT_LIST_DIR}/fakepadprocess.h
  ${CMAKE_CURRENT_LIST_DIR}/fixturemount.cpp ${CMAKE_CURRENT_LIST_DIR}/fixturemount.h
  ${CMAKE_CURRENT_LIST_DIR}/requireroot.h
  ${CMAKE_CURRENT_LIST_DIR}/testdesktop.cpp ${CMAKE_CURRENT_LIST_DIR}/testdesktop.h)
target_include_directories(inkvale_testsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(inkvale_testsupport PUBLIC Qt5::Core Qt5::Test)
# Where the fixtures are when a test runs outside ctest (INKVALE_FIXTURES overrides it).
target_compile_definitions(inkvale_testsupport PRIVATE "INKVALE_FIXTURES_DIR=\"${INKVALE_FIXTURES_DIR}\""
                           "INKVALE_TEST_SUPPORT_DIR=\"${INKVALE_TEST_SUPPORT_DIR}\"")
