qov_add_test(tst_AppDir SOURCES ${QOV_TEST_DIR}/tst_AppDir.cpp)
