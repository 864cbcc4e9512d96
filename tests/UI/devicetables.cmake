qov_add_test(tst_devTable SOURCES ${QOV_TEST_DIR}/tst_devTable.cpp LABELS gui)
qov_add_test(tst_repeaterTable SOURCES ${QOV_TEST_DIR}/tst_repeaterTable.cpp LABELS gui)
qov_add_test(tst_loopsTable SOURCES ${QOV_TEST_DIR}/tst_loopsTable.cpp LABELS gui)
