qov_add_test(tst_saveAsWait SOURCES ${QOV_TEST_DIR}/tst_saveAsWait.cpp)
