qov_add_test(tst_ElementPalette SOURCES ${QOV_TEST_DIR}/tst_ElementPalette.cpp LABELS gui)
