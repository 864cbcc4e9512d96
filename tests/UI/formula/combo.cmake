qov_add_test(tst_QComboBoxEx SOURCES ${QOV_TEST_DIR}/tst_QComboBoxEx.cpp LABELS gui)
