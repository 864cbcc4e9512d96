qov_add_test(tst_ElementPalette SOURCES ${QOV_TEST_DIR}/tst_ElementPalette.cpp LABELS gui)
qov_add_test(tst_ElementItems SOURCES ${QOV_TEST_DIR}/tst_ElementItems.cpp LABELS gui)
qov_add_test(tst_QWidgetSetCanRestore SOURCES ${QOV_TEST_DIR}/tst_QWidgetSetCanRestore.cpp LABELS gui)
qov_add_test(tst_CElementContainer SOURCES ${QOV_TEST_DIR}/tst_CElementContainer.cpp LABELS gui)
