qov_add_test(tst_FormFormula SOURCES ${QOV_TEST_DIR}/tst_FormFormula.cpp LABELS gui)
