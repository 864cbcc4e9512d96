qov_add_test(tst_QWidgetDefineElement SOURCES ${QOV_TEST_DIR}/tst_QWidgetDefineElement.cpp LABELS gui)
