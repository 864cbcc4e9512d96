qov_add_test(tst_QWidgetPopup SOURCES ${QOV_TEST_DIR}/tst_QWidgetPopup.cpp LABELS gui)
