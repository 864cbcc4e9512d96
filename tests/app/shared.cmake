qov_add_test(tst_sharedProject SOURCES ${QOV_TEST_DIR}/tst_sharedProject.cpp LABELS gui)
