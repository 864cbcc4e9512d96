qov_add_test(tst_readOnlyProject SOURCES ${QOV_TEST_DIR}/tst_readOnlyProject.cpp LABELS gui)
