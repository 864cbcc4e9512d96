qov_add_test(tst_saveAsWaitWindow SOURCES ${QOV_TEST_DIR}/tst_saveAsWaitWindow.cpp LABELS gui)
