#!/bin/sh
# The machine's emergency copy of a user's tables, "/tmp/save.cfg", and the
# earlier copies kept beside it ("/tmp/save.cfg.N"), before and after a test
# run: every test that makes the programs write one gives them a /tmp of
# their own, so the run must leave these exactly as it found them.
#
#     machine_tmp_guard.sh record STATE   # before the first test
#     machine_tmp_guard.sh check STATE    # after the last; 1 when they changed
#
# Each name is recorded with its inode, size, times of change and its
# contents' checksum, so a copy written over, replaced, removed or added
# shows. The guard only reads: it writes nothing into /tmp, so runs of the
# suite side by side (two clones on one machine) leave each other's
# records alone. Another program that writes these names meanwhile (a
# user's own run of qorvel) shows as well.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 record|check STATE" >&2; exit 2; }
mode=$1
state=$2

snapshot() {
    for f in /tmp/save.cfg /tmp/save.cfg.*; do
        [ -e "$f" ] || [ -L "$f" ] || continue
        if [ -f "$f" ] && [ -r "$f" ]; then
            sum=$(cksum < "$f")
        else
            sum=-
        fi
        printf '%s %s %s\n' "$f" "$(stat -c '%F %i %s %Y %Z' "$f")" "$sum"
    done
}

case $mode in
record)
    snapshot > "$state"
    ;;
check)
    [ -f "$state" ] || { echo "$0: nothing recorded in $state" >&2; exit 2; }
    now=$(snapshot)
    if [ "$now" != "$(cat "$state")" ]; then
        echo "the test run changed the machine's emergency copies in /tmp:" >&2
        echo "$now" | diff "$state" - >&2 || true
        exit 1
    fi
    ;;
*)
    echo "usage: $0 record|check STATE" >&2
    exit 2
    ;;
esac
