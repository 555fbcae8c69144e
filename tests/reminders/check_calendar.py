#!/usr/bin/python3
"""quillary-data export --format ics, read back by Debian's python3-icalendar.

Adds notes with the tool's own import in a fresh folder, exports them as a calendar twice, and
checks what a calendar program would read: one VTODO per note with a reminder date, the fields,
escaping and line folding of RFC 5545, the same UIDs in every export (also once the data file
has moved to another folder), a file only the user can read.
"""

import datetime
import json
import os
import stat
import subprocess
import sys
import tempfile

try:
    import icalendar
except ImportError:
    sys.exit("python3-icalendar is missing: scripts/install-deps installs it")

TOOL = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(folder, *args):
    done = subprocess.run([TOOL, *args], cwd=folder, capture_output=True)
    if done.returncode != 0:
        sys.exit(f"quillary-data {' '.join(args)} failed: {done.stderr.decode()}")
    return done.stdout


LONG_MEMO = ("Bring the papers, the blue folder; and the receipt.\nSecond line \\ with a "
             "backslash, and accents: " + "é" * 60 + " then some more text to fold")
NOTES = [
    {"topic": "Dentist, 10:30; room 4", "notedate": "2026-12-01", "reminderdate": "2026-12-14",
     "mainmemo": LONG_MEMO, "done": "N"},
    {"topic": "Paid the rent", "notedate": "2026-11-28", "reminderdate": "2026-12-01",
     "mainmemo": "", "done": "Y"},
    {"topic": "Just a note", "notedate": "2026-12-02", "reminderdate": None, "done": "N"},
    {"topic": "Without a note date", "notedate": None, "reminderdate": "2027-01-05", "done": "N"},
]

with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "notes.jsonl"), "w", encoding="utf-8") as lines:
        for note in NOTES:
            lines.write(json.dumps(note, ensure_ascii=False) + "\n")
    imported_from = datetime.date.today()
    run(folder, "import", "notes.jsonl")
    imported_by = datetime.date.today()
    run(folder, "export", "--format", "ics", "reminders.ics")
    path = os.path.join(folder, "reminders.ics")
    check(stat.S_IMODE(os.stat(path).st_mode) == 0o600, "the calendar is readable by others")
    with open(path, "rb") as f:
        raw = f.read()
    again = run(folder, "export", "--format", "ics")
    events = run(folder, "export", "--format", "ics", "--events")
    # Moved to another folder, as a user moves their notes, the notes keep their UIDs.
    elsewhere = os.path.join(folder, "elsewhere")
    os.mkdir(elsewhere)
    os.rename(os.path.join(folder, "QLY.db"), os.path.join(elsewhere, "QLY.db"))
    moved = run(elsewhere, "export", "--format", "ics")
    moved_events = run(elsewhere, "export", "--format", "ics", "--events")

# Lines: CRLF only, at most 75 octets each, folded never inside a character.
check(raw.endswith(b"\r\n"), "the last line does not end in CRLF")
physical = raw[:-2].split(b"\r\n")
check(all(b"\n" not in line and b"\r" not in line for line in physical), "a bare line break")
check(all(len(line) <= 75 for line in physical), "a line longer than 75 octets")
for line in physical:
    try:
        line.decode("utf-8")
    except UnicodeDecodeError:
        failures.append("a line folded inside a character: %r" % line)
check(any(line.startswith(b" ") for line in physical), "the long memo was not folded")

calendar = icalendar.Calendar.from_ical(raw)
check(str(calendar.get("VERSION")) == "2.0", "VERSION is not 2.0")
check(calendar.get("PRODID") is not None, "no PRODID")
todos = [c for c in calendar.walk() if c.name == "VTODO"]
check(len(todos) == 3, "expected 3 to-dos (the notes with a reminder date), got %d" % len(todos))
by_summary = {str(t.get("SUMMARY")): t for t in todos}

dentist = by_summary.get("Dentist, 10:30; room 4")
check(dentist is not None, "the topic with a comma and a semicolon did not read back")
if dentist is not None:
    check(str(dentist.get("DESCRIPTION")) == LONG_MEMO, "the memo did not read back as written")
    due = dentist.get("DUE")
    check(due is not None and due.dt == datetime.date(2026, 12, 14)
          and not isinstance(due.dt, datetime.datetime), "DUE is not the date 2026-12-14")
    check(dentist.get("DTSTAMP").dt == datetime.datetime(2026, 12, 1, tzinfo=datetime.timezone.utc)
          or dentist.get("DTSTAMP").dt.utctimetuple()[:6] == (2026, 12, 1, 0, 0, 0),
          "DTSTAMP is not the note date")
    check(dentist.get("CREATED").dt.utctimetuple()[:6] == (2026, 12, 1, 0, 0, 0),
          "CREATED is not the note date")
    check(str(dentist.get("STATUS")) == "NEEDS-ACTION", "an open reminder is not NEEDS-ACTION")

paid = by_summary.get("Paid the rent")
check(paid is not None and str(paid.get("STATUS")) == "COMPLETED", "a done note is not COMPLETED")
check(paid is not None and paid.get("DESCRIPTION") is None, "an empty memo gave a DESCRIPTION")

# Imported without a note date, a note is dated the day of the import, as the program dates a
# new note.
undated = by_summary.get("Without a note date")
check(undated is not None and undated.get("CREATED") is not None
      and undated.get("CREATED").dt.date() in (imported_from, imported_by),
      "a note imported without a note date is not CREATED the day of the import")

uids = [str(t.get("UID")) for t in todos]
check(len(set(uids)) == len(uids), "two to-dos share a UID")
again_uids = sorted(str(t.get("UID")) for t in icalendar.Calendar.from_ical(again).walk("VTODO"))
check(again_uids == sorted(uids), "the UIDs changed from one export to the next")
moved_uids = sorted(str(t.get("UID")) for t in icalendar.Calendar.from_ical(moved).walk("VTODO"))
check(moved_uids == sorted(uids), "the UIDs changed when the data file moved")


def event_uids(text):
    return sorted(str(e.get("UID")) for e in icalendar.Calendar.from_ical(text).walk("VEVENT"))


check(len(event_uids(events)) == 3, "expected 3 events")
check(not set(event_uids(events)) & set(uids), "an event has the UID of a to-do")
check(event_uids(moved_events) == event_uids(events),
      "the events' UIDs changed when the data file moved")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("ok: %d to-dos read back by icalendar %s" % (len(todos), icalendar.__version__))
