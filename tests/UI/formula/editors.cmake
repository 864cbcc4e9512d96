qov_add_test(tst_QWidgetElementEditors SOURCES ${QOV_TEST_DIR}/tst_QWidgetElementEditors.cpp LABELS gui)
