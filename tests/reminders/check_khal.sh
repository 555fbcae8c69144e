#!/bin/sh
# The events export read by a calendar program no one here wrote: khal imports
# `quillary-data export --format ics --events` and lists each reminder on its due day. Exit 77
# (skipped) without khal.
set -eu
tool=$1
command -v khal >/dev/null 2>&1 || { echo "khal is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > notes.jsonl <<'JSON'
{"topic":"Dentist, room 4; bring card","notedate":"2026-12-01","reminderdate":"2026-12-14","mainmemo":"Second line\nof the memo","done":"N"}
{"topic":"Émile's birthday","notedate":"2026-11-30","reminderdate":"2027-01-05","done":"N"}
{"topic":"Paid the rent","notedate":"2026-11-28","reminderdate":"2026-12-01","done":"Y"}
{"topic":"Just a note","notedate":"2026-12-02","done":"N"}
JSON
"$tool" import notes.jsonl
"$tool" export --format ics --events events.ics
mkdir -p calendar
cat > khal.conf <<CONF
[calendars]
[[notes]]
path = $work/calendar
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
[default]
default_calendar = notes
CONF
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
khal -c khal.conf import --batch -a notes events.ics
khal -c khal.conf list --format "{start-date} {title}" 2026-11-01 2027-02-01 > listed
cat listed
fail=0
for expected in "2026-12-14 Dentist, room 4; bring card" "2027-01-05 Émile's birthday" \
                "2026-12-01 Paid the rent"; do
    grep -qF "$expected" listed || { echo "FAIL: khal does not list \"$expected\""; fail=1; }
done
! grep -q "Just a note" listed || { echo "FAIL: a note without a reminder date is listed"; fail=1; }
# Exported again, the same events: khal updates them rather than adding them twice.
"$tool" export --format ics --events again.ics
khal -c khal.conf import --batch -a notes again.ics
khal -c khal.conf list --format "{start-date} {title}" 2026-11-01 2027-02-01 > twice
[ "$(grep -c "Dentist" twice)" = 1 ] || { echo "FAIL: importing again doubled the events"; fail=1; }
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
