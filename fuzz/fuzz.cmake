# libFuzzer targets, one per decoder of recorder or user bytes. Built with
# clang: -DBRELVO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ (tools/fuzz, tools/test).
set(BRELVO_FUZZ_TARGETS scsi_replies schedule_packets settings_record config_file drive_scan sg_io
    clock_snapshot file_year simulator_choice open_command)
add_custom_target(fuzz_targets)
foreach(name ${BRELVO_FUZZ_TARGETS})
  add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE brelvo_core)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets fuzz_${name})
endforeach()

# The Date Time page's snapshot is toolkit-free code of the pages.
target_sources(fuzz_clock_snapshot PRIVATE ${CMAKE_SOURCE_DIR}/pages/device_clock.cpp)

# Setup's own splitting of the open command, with the toolkit's base library
# only (Setup shares nothing with the recorder library).
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
target_sources(fuzz_open_command PRIVATE ${CMAKE_SOURCE_DIR}/setup/open_command.cpp)
target_include_directories(fuzz_open_command PRIVATE ${CMAKE_SOURCE_DIR}/setup ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(fuzz_open_command PRIVATE ${wxWidgets_DEFINITIONS})
separate_arguments(BRELVO_WX_FLAGS UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
target_compile_options(fuzz_open_command PRIVATE ${BRELVO_WX_FLAGS})
target_link_libraries(fuzz_open_command PRIVATE ${wxWidgets_LIBRARIES})
