qov_add_test(tst_PixelIcon SOURCES ${QOV_TEST_DIR}/tst_PixelIcon.cpp LABELS unit)
