#!/bin/sh
# The reminder units as systemd reads them: systemd-analyze verify, with the command pointed at
# the built quillary-data (an installed one is found on systemd's own search path), and the
# settings the daily reminder depends on. Exit 77 (skipped) without systemd-analyze.
set -eu
units=$1
tool=$2
command -v systemd-analyze >/dev/null 2>&1 || { echo "systemd-analyze is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$units/quillary-reminders.service" "$units/quillary-reminders.timer" "$work/"
sed -i "s|^ExecStart=quillary-data |ExecStart=$tool |" "$work/quillary-reminders.service"
grep -q "^ExecStart=$tool --menu due --notify\$" "$work/quillary-reminders.service" ||
    { echo "FAIL: the service does not run quillary-data --menu due --notify"; exit 1; }
# The notes are found where a menu start keeps them, not in a folder named in the unit.
! grep -q "^WorkingDirectory=" "$work/quillary-reminders.service" ||
    { echo "FAIL: the service names a working folder"; exit 1; }
mkdir -m 700 "$work/runtime"
# verify needs a user manager's runtime folder, not a running manager.
if ! XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user --man=no verify \
        "$work/quillary-reminders.service" "$work/quillary-reminders.timer" >"$work/out" 2>&1; then
    if grep -q "Failed to initialize manager\|Failed to lookup RuntimeDirectory" "$work/out"; then
        cat "$work/out"; echo "systemd-analyze cannot run here"; exit 77
    fi
    cat "$work/out"; echo "FAIL: systemd-analyze verify"; exit 1
fi
cat "$work/out"
for setting in "OnCalendar=daily" "Persistent=true" "OnStartupSec=" "WantedBy=timers.target"; do
    grep -q "^$setting" "$work/quillary-reminders.timer" ||
        { echo "FAIL: the timer lacks $setting"; exit 1; }
done
for setting in "Type=oneshot"; do
    grep -q "^$setting" "$work/quillary-reminders.service" ||
        { echo "FAIL: the service lacks $setting"; exit 1; }
done
echo "ok"
