# libFuzzer targets, one per decoder of recorder or user bytes. Built with
# clang: -DBRELVO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ (tools/fuzz, tools/test).
set(BRELVO_FUZZ_TARGETS scsi_replies schedule_packets settings_record config_file drive_scan sg_io)
add_custom_target(fuzz_targets)
foreach(name ${BRELVO_FUZZ_TARGETS})
  add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE brelvo_core)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets fuzz_${name})
endforeach()
