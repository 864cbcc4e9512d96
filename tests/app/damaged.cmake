qov_add_test(tst_damagedProjectFiles SOURCES ${QOV_TEST_DIR}/tst_damagedProjectFiles.cpp LABELS gui)
