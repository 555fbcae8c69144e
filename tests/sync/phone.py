#!/usr/bin/python3
"""Plays a phone's task app against a CalDAV server, through a CalDAV library no one here wrote.

    phone.py COLLECTION_URL USER PASSWORD add UID SUMMARY [PRIORITY]
    phone.py COLLECTION_URL USER PASSWORD edit UID PROPERTY VALUE   (SUMMARY, DESCRIPTION, ...)
    phone.py COLLECTION_URL USER PASSWORD complete UID
    phone.py COLLECTION_URL USER PASSWORD delete UID
    phone.py COLLECTION_URL USER PASSWORD list
    phone.py COLLECTION_URL USER PASSWORD show UID PROPERTY
    phone.py COLLECTION_URL USER PASSWORD dump      (UID|SUMMARY|DESCRIPTION|done Y/N|DUE day)
"""
import sys

import caldav
from caldav.lib.error import NotFoundError


def main():
    url, user, password, command, *rest = sys.argv[1:]
    client = caldav.DAVClient(url, username=user, password=password)
    calendar = client.calendar(url=url)
    if command == "add":
        uid, summary, *priority = rest
        lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Phone//Tasks//EN", "BEGIN:VTODO",
                 f"UID:{uid}", "DTSTAMP:20261210T080000Z", f"SUMMARY:{summary}"]
        if priority:
            lines.append(f"PRIORITY:{priority[0]}")
        lines += ["END:VTODO", "END:VCALENDAR"]
        calendar.save_todo("\r\n".join(lines) + "\r\n")
    elif command in ("edit", "complete", "delete", "show"):
        uid, *what = rest
        try:
            todo = calendar.todo_by_uid(uid)
        except NotFoundError:
            sys.exit(3)  # quietly: gone meanwhile
        component = todo.icalendar_instance.walk("VTODO")[0]
        if command == "show":
            value = component.get(what[0])
            print("" if value is None else str(value))
            return
        if command == "delete":
            todo.delete()
            return
        if command == "complete":
            if str(component.get("STATUS", "")) != "COMPLETED":
                todo.complete()
            return
        prop, value = what
        if prop in component:
            del component[prop]
        component.add(prop, value)
        todo.save()
    elif command == "list":
        for todo in calendar.todos(include_completed=True):
            component = todo.icalendar_instance.walk("VTODO")[0]
            print(f"{component['UID']}|{component.get('SUMMARY', '')}|{component.get('PRIORITY', '')}")
    elif command == "dump":
        for todo in calendar.todos(include_completed=True):
            component = todo.icalendar_instance.walk("VTODO")[0]
            done = str(component.get("STATUS", "")) == "COMPLETED" or "COMPLETED" in component
            due = component.get("DUE")
            day = due.dt.strftime("%Y-%m-%d") if due is not None else ""
            print("|".join([str(component["UID"]), str(component.get("SUMMARY", "")),
                            str(component.get("DESCRIPTION", "")), "Y" if done else "N", day]))
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
