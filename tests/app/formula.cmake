qov_add_test(tst_formulaNodes SOURCES ${QOV_TEST_DIR}/tst_formulaNodes.cpp LABELS gui)
qov_add_test(tst_formulaDialogs SOURCES ${QOV_TEST_DIR}/tst_formulaDialogs.cpp LABELS gui)
