qov_add_test(tst_lumo8PatternFormula SOURCES ${QOV_TEST_DIR}/tst_lumo8PatternFormula.cpp LABELS gui link)
