# udev itself: systemd-udevd with Debian's rule gives a new disk's node the
# disk group, and the device monitor takes udev's events (the stand-in only
# mounts, a little later). As a user of the disk group. Last, as no other
# step runs with udev.
printf 'NODE=0\nMOUNT_DELAY=0.3\n' > /run/brelvo/udev
/lib/systemd/systemd-udevd --daemon 2> /dev/console
brelvo_guest_checks udev --user 1000:1000:6
udevadm control --exit 2> /dev/console
rm -rf /run/udev /run/brelvo/udev
