# The two programs, the GUI library and the GUI tests.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
include(${wxWidgets_USE_FILE})
# The toolkit's own GTK: the program-wide GUI font is set there, and the GUI
# tests watch GTK's log.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BRELVO_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
# Start-up parses fontconfig's configuration early, on a thread of its own.
pkg_check_modules(BRELVO_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Pictures go to the X server through Xlib itself (platform/gui/bitmaps.cpp).
pkg_check_modules(BRELVO_X11 REQUIRED IMPORTED_TARGET x11)

# Bitmaps are drawn by a generator at build time and compiled into the program,
# so it finds them wherever it is started from.
include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake OPTIONAL RESULT_VARIABLE BRELVO_HAVE_RESOURCES)

file(GLOB BRELVO_GUI_SOURCES CONFIGURE_DEPENDS
  app/*.cpp widgets/*.cpp pages/*.cpp pages/settings/*.cpp pages/profiles/*.cpp
  schedule/editor/*.cpp platform/gui/*.cpp)
list(REMOVE_ITEM BRELVO_GUI_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
add_library(brelvo_gui STATIC ${BRELVO_GUI_SOURCES} ${BRELVO_RESOURCE_SOURCES})
target_link_libraries(brelvo_gui PUBLIC brelvo_core ${wxWidgets_LIBRARIES} PRIVATE PkgConfig::BRELVO_GTK
                      PkgConfig::BRELVO_FONTCONFIG PkgConfig::BRELVO_X11)
target_include_directories(brelvo_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_precompile_headers(brelvo_gui PRIVATE <wx/wx.h>)
# Compiled in batches of files: each file pays for the toolkit's inline code
# once per batch instead of once per file, which takes about 40% off the
# library's build.
set_target_properties(brelvo_gui PROPERTIES UNITY_BUILD ON)
# Xlib's headers define macros (None, Bool, Status, True) that must not reach
# the files batched after the one that draws through it.
set_source_files_properties(platform/gui/bitmaps.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
if(BRELVO_RESOURCE_DEPENDS)
  add_dependencies(brelvo_gui ${BRELVO_RESOURCE_DEPENDS})
endif()

add_executable(BrelvoWidget app/main.cpp)
target_link_libraries(BrelvoWidget PRIVATE brelvo_gui)
# Relative relocations packed (DT_RELR): the loader reads a few kilobytes
# instead of a hundred at every start. Only where linker and C library know
# the format.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" BRELVO_LINKER_PACKS_RELOCS)
if(BRELVO_LINKER_PACKS_RELOCS)
  target_link_options(BrelvoWidget PRIVATE "-Wl,-z,pack-relative-relocs")
endif()

# Setup, the installer launcher: its own program, sharing no code with
# BrelvoWidget. It gets no project include folders, and the build stops when
# one of its files includes something of BrelvoWidget's.
file(GLOB SETUP_SOURCES CONFIGURE_DEPENDS setup/*.cpp)
file(GLOB SETUP_FILES CONFIGURE_DEPENDS setup/*.cpp setup/*.h setup/*.xpm)
list(REMOVE_ITEM SETUP_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/setup/main.cpp)
set(SETUP_INCLUDE_STAMP ${CMAKE_BINARY_DIR}/setup_includes.stamp)
add_custom_command(
  OUTPUT ${SETUP_INCLUDE_STAMP}
  COMMAND ${CMAKE_COMMAND} "-DSOURCES=${SETUP_FILES}" -DSTAMP=${SETUP_INCLUDE_STAMP}
          -P ${CMAKE_CURRENT_LIST_DIR}/setup_includes.cmake
  DEPENDS ${SETUP_FILES} ${CMAKE_CURRENT_LIST_DIR}/setup_includes.cmake
  COMMENT "Checking that Setup includes nothing of BrelvoWidget"
  VERBATIM)
add_custom_target(setup_include_check DEPENDS ${SETUP_INCLUDE_STAMP})
add_library(brelvo_setup STATIC ${SETUP_SOURCES})
target_link_libraries(brelvo_setup PUBLIC ${wxWidgets_LIBRARIES} PkgConfig::BRELVO_GTK)
add_dependencies(brelvo_setup setup_include_check)
add_executable(BrelvoSetup setup/main.cpp)
target_link_libraries(BrelvoSetup PRIVATE brelvo_setup)

# Once a test program's tests are discovered, those of its sources that move
# the pointer or press keys get RUN_SERIAL (cmake/gui_serial_tests.cmake).
function(brelvo_serial_tests target folder)
  file(WRITE ${CMAKE_BINARY_DIR}/${target}_serial.cmake
    "set(GUI_TEST_SOURCE_DIR \"${CMAKE_CURRENT_SOURCE_DIR}/${folder}\")\n"
    "set(GUI_TEST_LIST ${target}_TESTS)\n"
    "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gui_serial_tests.cmake\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/${target}_serial.cmake)
endfunction()

if(BRELVO_TESTS)
  # GUI tests: real windows, each test on an X server of its own
  # (tests/gui/own_display), so they run in parallel; those that move the
  # pointer run one at a time (cmake/gui_serial_tests.cmake finds them).
  file(GLOB GUI_TEST_SOURCES CONFIGURE_DEPENDS tests/gui/*.cpp)
  add_executable(gui_tests ${GUI_TEST_SOURCES})
  target_link_libraries(gui_tests PRIVATE brelvo_gui GTest::gmock GTest::gtest PkgConfig::BRELVO_GTK)
  target_compile_options(gui_tests PRIVATE ${BRELVO_TEST_COMPILE_OPTIONS})
  # The compiled-in pictures are compared with the PNG files drawn beside them.
  target_compile_definitions(gui_tests PRIVATE BRELVO_ARTWORK_PNG_DIR="${BRELVO_ARTWORK_DIR}/png")
  target_precompile_headers(gui_tests PRIVATE <wx/wx.h> <gtest/gtest.h> <gmock/gmock.h>)
  set_target_properties(gui_tests PROPERTIES UNITY_BUILD ON)
  set_target_properties(gui_tests PROPERTIES
    CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/own_display)
  gtest_discover_tests(gui_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS "gui" TIMEOUT 300)
  brelvo_serial_tests(gui_tests tests/gui)

  # Setup's tests: its own window under Xvfb, linked with Setup's files only;
  # those that press keys or move the pointer run one at a time as well.
  file(GLOB SETUP_TEST_SOURCES CONFIGURE_DEPENDS tests/setup/*.cpp)
  add_executable(setup_tests ${SETUP_TEST_SOURCES})
  target_include_directories(setup_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/setup ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(setup_tests PRIVATE brelvo_setup GTest::gtest)
  target_compile_options(setup_tests PRIVATE ${BRELVO_TEST_COMPILE_OPTIONS})
  set_target_properties(setup_tests PROPERTIES
    CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/own_display)
  gtest_discover_tests(setup_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "setup" TIMEOUT 120)
  brelvo_serial_tests(setup_tests tests/setup)
endif()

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
  target_include_directories(bench_bare_frame PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # The bare frame with the toolkit controls of BrelvoWidget's window.
  add_executable(bench_controls_frame bench/controls_frame.cpp)
  target_link_libraries(bench_controls_frame PRIVATE brelvo_gui)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/catalogs.cmake)
if(BRELVO_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/catalog_check.cmake)
endif()
