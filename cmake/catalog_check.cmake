# CI check that every translated catalog covers every key the sources look up
# (tools/check-catalogs; needs gettext and a C++ compiler, as the build does).
add_test(NAME catalogs_complete COMMAND ${CMAKE_SOURCE_DIR}/tools/check-catalogs)
set_tests_properties(catalogs_complete PROPERTIES
  LABELS "catalogs"
  ENVIRONMENT "CXX=${CMAKE_CXX_COMPILER}"
  TIMEOUT 120)
