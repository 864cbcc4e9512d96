qov_add_test(tst_TestSupport SOURCES ${QOV_TEST_DIR}/tst_TestSupport.cpp LABELS gui)
