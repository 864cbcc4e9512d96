qov_add_test(tst_QWidgetSetTimer SOURCES ${QOV_TEST_DIR}/tst_QWidgetSetTimer.cpp LABELS gui)
qov_add_test(tst_QWidgetCopyFormula SOURCES ${QOV_TEST_DIR}/tst_QWidgetCopyFormula.cpp LABELS gui)
