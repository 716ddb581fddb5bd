# The program's own main, compiled under another name so that this driver can run it in a child
# process under each start condition.
set(_main ${PROJECT_SOURCE_DIR}/source/App/main.cpp)
set_source_files_properties(${_main} PROPERTIES COMPILE_DEFINITIONS main=InkvaleMain)
inkvale_add_test(tst_start SOURCES tst_start.cpp ${_main} LIBS inkvale_shell FAKE_PAD DISPLAY
  ENVIRONMENT LANG=en_US.UTF-8 LANGUAGE=en_US
              INKVALE_SCREENSHOT=${CMAKE_CURRENT_BINARY_DIR}/console.png
             )
