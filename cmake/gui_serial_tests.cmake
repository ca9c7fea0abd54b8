# Run by ctest once the GUI tests are discovered: every GUI test has an X
# server of its own and runs in parallel with the others, except those that
# move the pointer with wxUIActionSimulator, which get RUN_SERIAL (real input
# events are the ones most easily upset by a loaded machine).
#
# Such a test is found in the sources: a use belongs to the TEST, TEST_F or
# TEST_P line above it; a use above a file's first test (a helper or fixture
# at the top of the file) makes every test of that file serial. So a new
# test that moves the pointer needs no marking when it creates its simulator
# in its own body or in such a helper.
#
# Expects GUI_TEST_SOURCE_DIR and the discovered names in GUI_TEST_LIST's
# variable.

cmake_policy(VERSION 3.20)

file(GLOB _sources "${GUI_TEST_SOURCE_DIR}/*.cpp")
set(_serial_names "")
foreach(_source IN LISTS _sources)
  file(STRINGS "${_source}" _lines REGEX "^TEST(_F|_P)?\\(|^ +[A-Za-z0-9_]+\\)|wxUIActionSimulator")
  set(_file_tests "")
  set(_current "")
  set(_suite "")
  set(_whole_file FALSE)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)")
      set(_current "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      list(APPEND _file_tests "${_current}")
      set(_suite "")
    elseif(_line MATCHES "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),")
      set(_suite "${CMAKE_MATCH_2}")  # the name is on the next line
    elseif(_suite AND _line MATCHES "^ +([A-Za-z0-9_]+)\\)")
      set(_current "${_suite}.${CMAKE_MATCH_1}")
      list(APPEND _file_tests "${_current}")
      set(_suite "")
    elseif(_line MATCHES "wxUIActionSimulator")
      if(_current)
        list(APPEND _serial_names "${_current}")
      else()
        set(_whole_file TRUE)
      endif()
    endif()
  endforeach()
  if(_whole_file)
    list(APPEND _serial_names ${_file_tests})
  endif()
endforeach()

# Discovered names carry the instantiation prefix and the parameter index of
# TEST_P tests: Prefix/Suite.Name/0.
set(_serial_tests "")
foreach(_test IN LISTS ${GUI_TEST_LIST})
  string(REGEX REPLACE "^[^/.]+/" "" _plain "${_test}")
  string(REGEX REPLACE "/[^/]*$" "" _plain "${_plain}")
  if("${_plain}" IN_LIST _serial_names)
    list(APPEND _serial_tests "${_test}")
  endif()
endforeach()
if(_serial_tests)
  set_tests_properties(${_serial_tests} PROPERTIES RUN_SERIAL TRUE)
endif()
