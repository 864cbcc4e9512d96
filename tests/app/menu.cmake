qov_add_test(tst_treeMenu SOURCES ${QOV_TEST_DIR}/tst_treeMenu.cpp LABELS gui)
