qov_add_test(tst_referencesKept SOURCES ${QOV_TEST_DIR}/tst_referencesKept.cpp LABELS gui slow
    SPLIT randomSequences)
