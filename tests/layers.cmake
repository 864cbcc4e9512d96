# The layers' include rules (scripts/check-layers): a short grep over the sources.
add_test(NAME check_layers COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers)
set_tests_properties(check_layers PROPERTIES LABELS unit TIMEOUT 60)
