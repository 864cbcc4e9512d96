qov_add_test(tst_CfgEvent SOURCES ${QOV_TEST_DIR}/tst_CfgEvent.cpp)
