#!/bin/busybox sh
# The guest's init: mounts the kernel's file systems, starts the stand-in of
# udev and the desktop (guest/udev.sh), loads the modules, runs the steps and
# powers off. Results go to the host on ttyS1; the console is the log.
/bin/busybox --install -s /bin
export PATH=/opt/brelvo/bin:/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for dir in /tmp /run /media; do mount -t tmpfs -o mode=755 tmpfs $dir; done
chmod 1777 /tmp
stty -F /dev/ttyS1 raw -echo
export BRELVO_HOST_TTY=/dev/ttyS1
report() { echo "$*" > $BRELVO_HOST_TTY; }

# The test user, in the disk group as a desktop user would be.
echo 'root:x:0:0:root:/root:/bin/sh' > /etc/passwd
echo 'brelvo:x:1000:1000:brelvo:/tmp:/bin/sh' >> /etc/passwd
echo 'root:x:0:' > /etc/group
echo 'disk:x:6:brelvo' >> /etc/group
echo 'brelvo:x:1000:' >> /etc/group

mkdir -p /run/brelvo
uevent /etc/brelvo/udev.sh &
echo "modules from $(cut -d' ' -f1 /proc/uptime) s" > /dev/console
while read module parameters; do
  insmod /lib/modules/$module $parameters || report "FAIL boot: insmod $module"
done < /etc/brelvo/modules
echo "modules loaded at $(cut -d' ' -f1 /proc/uptime) s" > /dev/console

# brelvo.steps=all, or the names of the steps to run (10-usb-disk.sh is
# "usb-disk"), comma-separated.
steps=all
for word in $(cat /proc/cmdline); do
  case "$word" in brelvo.steps=*) steps=${word#brelvo.steps=} ;; esac
done
for step in /steps/*.sh; do
  name=${step##*/}; name=${name#*-}; name=${name%.sh}
  case ",$steps," in
    ,all,|*,$name,*)
      echo "step $name" > /dev/console
      report "STEP $name"
      brelvo-settle || report "FAIL step $name: the devices did not settle"
      sh $step || report "FAIL step $name: ended with $?"
      ;;
  esac
done
report "END"
sync
poweroff -f
