# A card with its lock switch on (a read-only disk): as root, then as a user
# of the disk group.
brelvo_guest_checks locked-card
brelvo_guest_checks locked-card --user 1000:1000:6
