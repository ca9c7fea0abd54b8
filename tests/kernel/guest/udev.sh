#!/bin/sh
# Run by busybox uevent for every kernel event: plays udev's part (the node
# gets the disk group and mode 0660) and the desktop's (the drive's FAT is
# mounted under /media), each after the delay /run/brelvo/udev names:
#   NODE_DELAY=0.2    seconds from the event to the node's group and mode
#   MOUNT_DELAY=0.5   seconds from then to the mount
#   MOUNT=0           no mount
#   NODE=0            the node left alone (udev itself runs)
[ "$SUBSYSTEM" = block ] && [ "$DEVTYPE" = disk ] || exit 0
case "$DEVNAME" in sd*) ;; *) exit 0 ;; esac
NODE_DELAY=0
MOUNT_DELAY=0
MOUNT=1
NODE=1
[ -f /run/brelvo/udev ] && . /run/brelvo/udev
# A blank, which the kernel's mount table escapes, and the control bytes it
# writes raw.
point="/media/$DEVNAME card$(printf '\v\f\r')x"
# brelvo-settle waits until every disk is done here and none is pending.
mkdir -p /run/brelvo/pending /run/brelvo/done
case "$ACTION" in
  add)
    rm -f /run/brelvo/done/$DEVNAME
    : > /run/brelvo/pending/$DEVNAME
    (
      if [ "$NODE" = 1 ]; then
        sleep $NODE_DELAY
        chgrp disk /dev/$DEVNAME && chmod 660 /dev/$DEVNAME
        echo "udev: /dev/$DEVNAME ready" > /dev/console
      fi
      if [ "$MOUNT" = 1 ]; then
        sleep $MOUNT_DELAY
        mkdir -p "$point"
        if mount -t vfat /dev/$DEVNAME "$point" 2>/dev/null || mount -t vfat -o ro /dev/$DEVNAME "$point" 2>/dev/null; then
          echo "udev: /dev/$DEVNAME mounted" > /dev/console
        fi
      fi
      : > /run/brelvo/done/$DEVNAME
      rm -f /run/brelvo/pending/$DEVNAME
    ) &
    ;;
  remove)
    rm -f /run/brelvo/pending/$DEVNAME /run/brelvo/done/$DEVNAME
    umount -l "$point" 2>/dev/null && echo "udev: $point unmounted" > /dev/console
    ;;
esac
exit 0
