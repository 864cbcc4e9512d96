qov_add_test(tst_treeWidget SOURCES ${QOV_TEST_DIR}/tst_treeWidget.cpp LABELS gui)
