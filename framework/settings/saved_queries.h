#pragma once
// The query form's saved queries, kept in the settings file under a family ("Main"): each by
// the name the user gave it, plus the most recent query under the reserved name "tsMRU", which
// is never listed. The windows of one family share one set.
//
// One section per query, named family + ".Query." + the name (with '%', '/' and '\' written
// as %25, %2F and %5C, which a section name cannot hold):
//
//   [Main.Query.Late%20reminders]
//   Name=Late reminders
//   Conditions=2
//   Column1=UPPER(sno:TOPIC)
//   Operator1=Contains
//   Value1=o'brien
//   Column2=UPPER(sno:REMINDERDATE)
//   Operator2=<=
//   Value2=2026-12-25
//
// A condition is its column (the form's expression for the field), its operator as the form
// shows it, and its value as text; what the text means (a date as yyyy-MM-dd) is the form's.
// This class never interprets them. Every save and delete is on disk when it returns.

#include "settings/settings_file.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace qly {

struct SavedCondition
{
    QString column;
    QString op;
    QString value;
    bool operator==(const SavedCondition&) const = default;
};

class SavedQueries
{
public:
    // The most recent query's name; never listed, never given by the user.
    static constexpr const char* mostRecentName = "tsMRU";
    // A name holds at most this many characters.
    static constexpr int nameLimit = 50;

    SavedQueries(SettingsFile& file, QString family);

    // Whether name is the reserved name (in any letter case).
    static bool isReserved(const QString& name);

    // The names the user saved, in alphabetical order ignoring case; never the reserved one.
    QStringList names() const;
    bool contains(const QString& name) const;
    // The query's conditions in order; nothing when there is no such query.
    std::optional<std::vector<SavedCondition>> load(const QString& name) const;
    // Saves (or replaces) the query name with conditions.
    SettingsStatus save(const QString& name, const std::vector<SavedCondition>& conditions);
    SettingsStatus remove(const QString& name);

    // The section the query name is kept in.
    QString sectionOf(const QString& name) const;

private:
    QString prefix() const;

    SettingsFile* m_file;
    QString m_family;
};

} // namespace qly
