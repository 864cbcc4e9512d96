qov_add_test(tst_QDelegateCombox SOURCES ${QOV_TEST_DIR}/tst_QDelegateCombox.cpp LABELS gui)
