#!/bin/sh
# brelvo-settle [DISKS]: waits (at most 30 s) until at least DISKS SCSI disks
# are there and the stand-in of udev has done with every one (the kernel's
# event can come to it well after the disk shows in sysfs), so a step
# starts from a settled system. DISKS defaults to the brelvo.disks the host
# named on the kernel's command line.
want=$1
if [ -z "$want" ]; then
  for word in $(cat /proc/cmdline); do
    case "$word" in brelvo.disks=*) want=${word#brelvo.disks=} ;; esac
  done
fi
want=${want:-0}
tries=0
while [ $tries -lt 300 ]; do
  count=0
  undone=""
  for disk in /sys/block/sd*; do
    [ -e "$disk" ] || continue
    count=$((count + 1))
    [ -e /run/brelvo/done/${disk##*/} ] || undone="$undone ${disk##*/}"
  done
  if [ $count -ge $want ] && [ -z "$undone" ] && [ -z "$(ls /run/brelvo/pending 2>/dev/null)" ]; then
    exit 0
  fi
  sleep 0.1
  tries=$((tries + 1))
done
echo "brelvo-settle: $count of $want disks, not done:$undone" > /dev/console
exit 1
