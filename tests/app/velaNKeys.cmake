qov_add_test(tst_velaNKeyPanel SOURCES ${QOV_TEST_DIR}/tst_velaNKeyPanel.cpp LABELS gui link slow TIMEOUT 300
    SPLIT toPCOfAPanelAnsweringHalfTheKeys)
