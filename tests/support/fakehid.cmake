# The fake pad: one set of objects, linked into tests (FAKE_PAD or inkvale_fakehid) or preloaded
# into the unchanged program (inkvale_fakehid_preload, set up from INKVALE_FAKEHID_PAD/_SCRIPT).
add_library(inkvale_fakehid_objects OBJECT ${CMAKE_CURRENT_LIST_DIR}/fakehid.cpp ${CMAKE_CURRENT_LIST_DIR}/fakehid.h)
set_target_properties(inkvale_fakehid_objects PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(inkvale_fakehid_objects PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${HIDAPI_INCLUDE_DIRS})
target_link_libraries(inkvale_fakehid_objects PUBLIC Threads::Threads)

add_library(inkvale_fakehid STATIC $<TARGET_OBJECTS:inkvale_fakehid_objects>)
target_include_directories(inkvale_fakehid PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${HIDAPI_INCLUDE_DIRS})
target_link_libraries(inkvale_fakehid PUBLIC Threads::Threads)

add_library(inkvale_fakehid_preload SHARED ${CMAKE_CURRENT_LIST_DIR}/fakehidpreload.cpp
            $<TARGET_OBJECTS:inkvale_fakehid_objects>)
set_target_properties(inkvale_fakehid_preload PROPERTIES AUTOMOC OFF)
target_include_directories(inkvale_fakehid_preload PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${HIDAPI_INCLUDE_DIRS})
target_link_libraries(inkvale_fakehid_preload PRIVATE Threads::Threads)

# Linked against the real hidapi, to show the preloaded fake answering in its place.
add_executable(inkvale_fakehidprobe ${CMAKE_CURRENT_LIST_DIR}/fakehidprobe.cpp)
set_target_properties(inkvale_fakehidprobe PROPERTIES AUTOMOC OFF)
target_link_libraries(inkvale_fakehidprobe PRIVATE PkgConfig::HIDAPI)
