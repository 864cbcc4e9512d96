qov_add_test(tst_Logger SOURCES ${QOV_TEST_DIR}/tst_Logger.cpp)
qov_add_test(tst_CGlobal SOURCES ${QOV_TEST_DIR}/tst_CGlobal.cpp)
