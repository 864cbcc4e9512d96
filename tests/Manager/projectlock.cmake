qov_add_test(tst_projectLock SOURCES ${QOV_TEST_DIR}/tst_projectLock.cpp)
qov_add_test(tst_storeReason SOURCES ${QOV_TEST_DIR}/tst_storeReason.cpp)
qov_add_test(tst_projectSession SOURCES ${QOV_TEST_DIR}/tst_projectSession.cpp)
qov_add_test(tst_saveAsMove SOURCES ${QOV_TEST_DIR}/tst_saveAsMove.cpp)
