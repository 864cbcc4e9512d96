qov_add_test(tst_creaseSettingDlg SOURCES ${QOV_TEST_DIR}/tst_creaseSettingDlg.cpp LABELS gui)
qov_add_test(tst_addPanelDlg SOURCES ${QOV_TEST_DIR}/tst_addPanelDlg.cpp LABELS gui)
qov_add_test(tst_setZoneQtyDlg SOURCES ${QOV_TEST_DIR}/tst_setZoneQtyDlg.cpp LABELS gui)
