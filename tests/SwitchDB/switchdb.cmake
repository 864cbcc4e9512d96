qov_add_test(tst_switchDBManager SOURCES ${QOV_TEST_DIR}/tst_switchDBManager.cpp)
