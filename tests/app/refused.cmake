qov_add_test(tst_refusedEdits SOURCES ${QOV_TEST_DIR}/tst_refusedEdits.cpp LABELS gui slow)
qov_add_test(tst_openBesideWriter SOURCES ${QOV_TEST_DIR}/tst_openBesideWriter.cpp LABELS gui)
