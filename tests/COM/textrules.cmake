qov_add_test(tst_TextRules SOURCES ${QOV_TEST_DIR}/tst_TextRules.cpp LABELS gui)
