qov_add_test(tst_FormGroup SOURCES ${QOV_TEST_DIR}/tst_FormGroup.cpp LABELS gui)
