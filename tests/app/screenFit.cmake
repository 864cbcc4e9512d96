qov_add_test(tst_screenFit SOURCES ${QOV_TEST_DIR}/tst_screenFit.cpp LABELS gui)
