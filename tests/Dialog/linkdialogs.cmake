qov_add_test(tst_linkDialogs SOURCES ${QOV_TEST_DIR}/tst_linkDialogs.cpp LABELS gui)
