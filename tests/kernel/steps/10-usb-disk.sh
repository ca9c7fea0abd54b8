# The removable USB disk: as root, then as a user of the disk group.
brelvo_guest_checks usb-disk
brelvo_guest_checks usb-disk --user 1000:1000:6
