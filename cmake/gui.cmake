# The two programs, the GUI library and the GUI tests.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
include(${wxWidgets_USE_FILE})

# Bitmaps are drawn by a generator at build time and compiled into the program,
# so it finds them wherever it is started from.
include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake OPTIONAL RESULT_VARIABLE BRELVO_HAVE_RESOURCES)

file(GLOB BRELVO_GUI_SOURCES CONFIGURE_DEPENDS
  app/*.cpp widgets/*.cpp pages/*.cpp pages/settings/*.cpp pages/profiles/*.cpp
  schedule/editor/*.cpp platform/gui/*.cpp)
list(REMOVE_ITEM BRELVO_GUI_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
add_library(brelvo_gui STATIC ${BRELVO_GUI_SOURCES} ${BRELVO_RESOURCE_SOURCES})
target_link_libraries(brelvo_gui PUBLIC brelvo_core ${wxWidgets_LIBRARIES})
target_include_directories(brelvo_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_precompile_headers(brelvo_gui PRIVATE <wx/wx.h>)
if(BRELVO_RESOURCE_DEPENDS)
  add_dependencies(brelvo_gui ${BRELVO_RESOURCE_DEPENDS})
endif()

add_executable(BrelvoWidget app/main.cpp)
target_link_libraries(BrelvoWidget PRIVATE brelvo_gui)

file(GLOB SETUP_SOURCES CONFIGURE_DEPENDS setup/*.cpp)
if(SETUP_SOURCES)
  add_executable(Setup ${SETUP_SOURCES})
  target_link_libraries(Setup PRIVATE ${wxWidgets_LIBRARIES})
endif()

# GUI tests: real windows, each test on an X server of its own
# (tests/gui/own_display), so they run in parallel; those that move the
# pointer run one at a time (cmake/gui_serial_tests.cmake finds them).
file(GLOB GUI_TEST_SOURCES CONFIGURE_DEPENDS tests/gui/*.cpp)
add_executable(gui_tests ${GUI_TEST_SOURCES})
target_link_libraries(gui_tests PRIVATE brelvo_gui GTest::gmock GTest::gtest)
target_precompile_headers(gui_tests REUSE_FROM brelvo_gui)
set_target_properties(gui_tests PROPERTIES
  CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/own_display)
gtest_discover_tests(gui_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  PROPERTIES LABELS "gui" TIMEOUT 300)
file(WRITE ${CMAKE_BINARY_DIR}/gui_serial_tests.cmake
  "set(GUI_TEST_SOURCE_DIR \"${CMAKE_CURRENT_SOURCE_DIR}/tests/gui\")\n"
  "set(GUI_TEST_LIST gui_tests_TESTS)\n"
  "include(\"${CMAKE_CURRENT_LIST_DIR}/gui_serial_tests.cmake\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/gui_serial_tests.cmake)

if(BRELVO_BENCH)
  file(GLOB GUI_BENCH_SOURCES CONFIGURE_DEPENDS bench/gui_*.cpp)
  foreach(src ${GUI_BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE brelvo_gui)
  endforeach()
  # The bare frame BrelvoWidget's start-up is compared with: the toolkit only.
  add_executable(bench_bare_frame bench/bare_frame.cpp)
  target_link_libraries(bench_bare_frame PRIVATE ${wxWidgets_LIBRARIES})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/catalogs.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/catalog_check.cmake)
