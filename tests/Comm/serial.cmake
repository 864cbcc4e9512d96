qov_add_test(tst_CIOCOM SOURCES ${QOV_TEST_DIR}/tst_CIOCOM.cpp)
qov_add_test(tst_CodeTable SOURCES ${QOV_TEST_DIR}/tst_CodeTable.cpp)
qov_add_test(tst_VelaNFormula SOURCES ${QOV_TEST_DIR}/tst_VelaNFormula.cpp)
qov_add_test(tst_VelaN SOURCES ${QOV_TEST_DIR}/tst_VelaN.cpp)
qov_add_test(tst_VelaNLink SOURCES ${QOV_TEST_DIR}/tst_VelaNLink.cpp LABELS link)
# Driven by the transfer engine, over a pseudo-terminal; built once the
# engine is in the tree.
if(EXISTS ${CMAKE_SOURCE_DIR}/QovCfg/Comm/transfer.h)
    qov_add_test(tst_VelaNTransfer SOURCES ${QOV_TEST_DIR}/tst_VelaNTransfer.cpp LABELS link TIMEOUT 180)
endif()
# Panels that answer 3.5 s late: each request waits out its answer period.
qov_add_test(tst_lateSerialAnswers SOURCES ${QOV_TEST_DIR}/tst_lateSerialAnswers.cpp LABELS link slow TIMEOUT 180
             SPLIT velaNFormulasAfterLateUpload)
qov_add_test(tst_PanelTexts SOURCES ${QOV_TEST_DIR}/tst_PanelTexts.cpp)
# Texts to the fake serial panels and back, one paced run after another.
qov_add_test(tst_panelTextRoundTrip SOURCES ${QOV_TEST_DIR}/tst_panelTextRoundTrip.cpp LABELS link TIMEOUT 300)
