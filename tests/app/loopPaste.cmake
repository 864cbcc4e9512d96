qov_add_test(tst_loopPaste SOURCES ${QOV_TEST_DIR}/tst_loopPaste.cpp LABELS gui)
