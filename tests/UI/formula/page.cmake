qov_add_test(tst_QWidgetFormula SOURCES ${QOV_TEST_DIR}/tst_QWidgetFormula.cpp LABELS gui)
