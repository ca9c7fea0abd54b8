# A recorder whose card the desktop mounts a second after it came, the card
# holding the four marker files. As root, who plugs the disk.
brelvo_guest_checks late-mount
