qov_add_test(tst_CfgEvent SOURCES ${QOV_TEST_DIR}/tst_CfgEvent.cpp)
qov_add_test(tst_CIODevice SOURCES ${QOV_TEST_DIR}/tst_CIODevice.cpp)
