#!/bin/sh
# small_volume.sh mount|unmount FOLDER
# A 64 KiB tmpfs at FOLDER for the test of a report that fills its volume.
# Only root may mount one; without it nothing is mounted and the test that
# needs it skips. Never fails, so that a missing volume is the test's skip,
# not a setup failure.
case "$1" in
mount)
    mkdir -p "$2"
    if [ "$(id -u)" -ne 0 ]; then
        echo "not root: no small volume at $2"
    elif ! mountpoint -q "$2"; then
        mount -t tmpfs -o size=64k trellvane-small-volume "$2" || echo "no small volume at $2"
    fi
    ;;
unmount)
    if mountpoint -q "$2"; then
        umount "$2" || echo "could not unmount $2"
    fi
    ;;
esac
exit 0
