# A disk the recorder module takes for a recorder: its card, holding the four
# marker files, mounted a second after it came; then with the card's lock
# switch on. As root, who plugs the disk.
brelvo_guest_checks recorder-disk
