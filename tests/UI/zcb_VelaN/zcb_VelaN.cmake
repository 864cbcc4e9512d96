qov_add_test(tst_QWidgetHandKeySet_VelaN SOURCES ${QOV_TEST_DIR}/tst_QWidgetHandKeySet_VelaN.cpp LABELS gui)
