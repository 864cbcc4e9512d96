qov_add_test(tst_progressDlg SOURCES ${QOV_TEST_DIR}/tst_progressDlg.cpp LABELS gui)
