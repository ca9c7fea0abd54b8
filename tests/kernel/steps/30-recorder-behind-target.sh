# The simulated recorder behind the kernel's user-space SCSI target: as
# root, then as a user of the disk group (the target itself is set up as root).
brelvo_recorder_behind_target
brelvo_recorder_behind_target --user 1000:1000:6
