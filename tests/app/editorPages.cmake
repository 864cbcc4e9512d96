qov_add_test(tst_editorPages SOURCES ${QOV_TEST_DIR}/tst_editorPages.cpp LABELS gui)
