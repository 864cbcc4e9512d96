qov_add_test(tst_QDelegateCombox SOURCES ${QOV_TEST_DIR}/tst_QDelegateCombox.cpp LABELS gui)
qov_add_test(tst_dropDownCells SOURCES ${QOV_TEST_DIR}/tst_dropDownCells.cpp LABELS gui)
