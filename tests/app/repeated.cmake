qov_add_test(tst_repeatedActions SOURCES ${QOV_TEST_DIR}/tst_repeatedActions.cpp LABELS gui slow TIMEOUT 900)
