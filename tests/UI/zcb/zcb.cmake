qov_add_test(tst_QWidgetHandKeySet SOURCES ${QOV_TEST_DIR}/tst_QWidgetHandKeySet.cpp LABELS gui)
qov_add_test(tst_QWidgetHandKeyDefineLumox SOURCES ${QOV_TEST_DIR}/tst_QWidgetHandKeyDefineLumox.cpp LABELS gui)
