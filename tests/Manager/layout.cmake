qov_add_test(tst_panelinfoManager SOURCES ${QOV_TEST_DIR}/tst_panelinfoManager.cpp)
