# The openpyxl reader of the workbook tests runs from beside the test programs.
configure_file(${QOV_TEST_DIR}/xlsx_probe.py ${CMAKE_BINARY_DIR}/tests/xlsx_probe.py COPYONLY)
