qov_add_test(tst_refusedEdits SOURCES ${QOV_TEST_DIR}/tst_refusedEdits.cpp LABELS gui slow)
