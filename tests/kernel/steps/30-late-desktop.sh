# The desktop makes a plugged drive usable late: the node gets its group and
# mode 0.2 s after the kernel's event, the drive is mounted 0.6 s after that.
# As a user of the disk group, for whom the node's mode matters.
printf 'NODE_DELAY=0.2\nMOUNT_DELAY=0.6\n' > /run/brelvo/udev
brelvo_guest_checks late-desktop --user 1000:1000:6
rm -f /run/brelvo/udev
