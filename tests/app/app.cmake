qov_add_test(tst_MainWindow SOURCES ${QOV_TEST_DIR}/tst_MainWindow.cpp LABELS gui DEPENDS QovCfg)
