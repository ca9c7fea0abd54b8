#!/bin/sh
# Run by busybox uevent for every kernel event: plays udev's part (the node
# gets the disk group and mode 0660) and the desktop's (the drive's FAT is
# mounted under /media), each after the delay /run/brelvo/udev names:
#   NODE_DELAY=0.2    seconds from the event to the node's group and mode
#   MOUNT_DELAY=0.5   seconds from then to the mount
#   MOUNT=0           no mount
[ "$SUBSYSTEM" = block ] && [ "$DEVTYPE" = disk ] || exit 0
case "$DEVNAME" in sd*) ;; *) exit 0 ;; esac
NODE_DELAY=0
MOUNT_DELAY=0
MOUNT=1
[ -f /run/brelvo/udev ] && . /run/brelvo/udev
# A blank, which the kernel's mount table escapes, and the control bytes it
# writes raw.
point="/media/$DEVNAME card$(printf '\v\f\r')x"
case "$ACTION" in
  add)
    (
      sleep $NODE_DELAY
      chgrp disk /dev/$DEVNAME && chmod 660 /dev/$DEVNAME
      echo "udev: /dev/$DEVNAME ready" > /dev/console
      [ "$MOUNT" = 1 ] || exit 0
      sleep $MOUNT_DELAY
      mkdir -p "$point"
      if mount -t vfat /dev/$DEVNAME "$point" 2>/dev/null || mount -t vfat -o ro /dev/$DEVNAME "$point"; then
        echo "udev: /dev/$DEVNAME mounted" > /dev/console
      fi
    ) &
    ;;
  remove)
    umount -l "$point" 2>/dev/null && echo "udev: $point unmounted" > /dev/console
    ;;
esac
exit 0
