qov_add_test(tst_FormulaText SOURCES ${QOV_TEST_DIR}/tst_FormulaText.cpp)
qov_add_test(tst_formulaManager SOURCES ${QOV_TEST_DIR}/tst_formulaManager.cpp)
qov_add_test(tst_formulaExManager SOURCES ${QOV_TEST_DIR}/tst_formulaExManager.cpp)
