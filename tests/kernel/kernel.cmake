# The real-kernel test: the guest programs, built like the other tests, run
# inside QEMU by kernel_test.py. Debian's kernel is kept in build/kernel
# (downloaded only when missing), shared by the build folders.
#
# A further guest program: add_executable it, append it to
# BRELVO_KERNEL_GUEST_PROGRAMS, and run it from a step in tests/kernel/steps;
# the modules it needs go in tests/kernel/modules.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_executable(brelvo_guest_checks tests/kernel/guest_checks.cpp)
target_link_libraries(brelvo_guest_checks PRIVATE brelvo_core)
target_compile_options(brelvo_guest_checks PRIVATE ${BRELVO_TEST_COMPILE_OPTIONS})

# The simulated recorder behind the kernel's user-space SCSI target.
add_executable(brelvo_recorder_behind_target tests/kernel/recorder_behind_target.cpp)
target_link_libraries(brelvo_recorder_behind_target PRIVATE brelvo_tcmu_recorder)
target_compile_options(brelvo_recorder_behind_target PRIVATE ${BRELVO_TEST_COMPILE_OPTIONS})

set(BRELVO_KERNEL_GUEST_PROGRAMS brelvo_guest_checks brelvo_recorder_behind_target)

set(kernel_program_args "")
foreach(program IN LISTS BRELVO_KERNEL_GUEST_PROGRAMS)
  list(APPEND kernel_program_args --program $<TARGET_FILE:${program}>)
endforeach()
set(BRELVO_KERNEL_CACHE "${CMAKE_SOURCE_DIR}/build/kernel" CACHE PATH
  "Folder Debian's kernel package is unpacked in for the real-kernel test")
add_test(NAME KernelGuest
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/kernel/kernel_test.py
    --cache ${BRELVO_KERNEL_CACHE} --work ${CMAKE_CURRENT_BINARY_DIR}/kernel ${kernel_program_args})
# The longest test: it starts first.
set_tests_properties(KernelGuest PROPERTIES LABELS "kernel" TIMEOUT 400 COST 1000)
