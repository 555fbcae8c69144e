/*
 * Keeps each named query as its own settings section under the family's prefix, holding the name,
 * a condition count and numbered Column, Operator and Value keys. Section names come from query
 * names through escaped(), and names() maps sections back, keeping only names that round-trip to
 * their own section. save() and remove() rewrite a whole section and then flush it to disk. They
 * stop at the first failed step and return its status.
 */
#include "settings/saved_queries.h"

#include <algorithm>

namespace qly {

namespace {

const QString nameKey = QStringLiteral("Name");
const QString countKey = QStringLiteral("Conditions");

QString escaped(const QString& name)
{
    QString text = name;
    // '%' goes first so the '%' of the codes added next is not escaped again: "a/b%" becomes
    // "a%2Fb%25".
    text.replace(u'%', QStringLiteral("%25"));
    text.replace(u'/', QStringLiteral("%2F"));
    text.replace(u'\\', QStringLiteral("%5C"));
    return text;
}

QString unescaped(const QString& text)
{
    QString name = text;
    name.replace(QStringLiteral("%2F"), QStringLiteral("/"), Qt::CaseInsensitive);
    name.replace(QStringLiteral("%5C"), QStringLiteral("\\"), Qt::CaseInsensitive);
    // "%25" goes last. A name "x%2F" is stored as "x%252F", which must come back as "x%2F" and not
    // "x/".
    name.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return name;
}

QString numbered(const char* key, int number)
{
    // ("Column", 3) gives "Column3".
    return QLatin1String(key) + QString::number(number);
}

} // namespace

SavedQueries::SavedQueries(SettingsFile& file, QString family)
    : m_file(&file), m_family(std::move(family))
{
}

bool SavedQueries::isReserved(const QString& name)
{
    return name.trimmed().compare(QLatin1String(mostRecentName), Qt::CaseInsensitive) == 0;
}

QString SavedQueries::prefix() const
{
    return m_family + QStringLiteral(".Query.");
}

QString SavedQueries::sectionOf(const QString& name) const
{
    return prefix() + escaped(name);
}

QStringList SavedQueries::names() const
{
    QStringList found;
    const QString start = prefix();
    for (const QString& section : m_file->sections()) {
        if (!section.startsWith(start) || section.size() == start.size())
            continue;
        // Without a Name key, the name is the unescaped section suffix. An empty name, the
        // reserved name, or a name whose own section is not this one is left out.
        const QString name = m_file->value(section, nameKey, unescaped(section.mid(start.size())));
        if (!name.isEmpty() && !isReserved(name) && sectionOf(name) == section)
            found.append(name);
    }
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        const int ignoringCase = a.compare(b, Qt::CaseInsensitive);
        // Names sort ignoring case, with case breaking ties, so "ABC" and "abc" always come out in
        // the same order, "ABC" first.
        return ignoringCase != 0 ? ignoringCase < 0 : a < b;
    });
    return found;
}

bool SavedQueries::contains(const QString& name) const
{
    // A section counts as a saved query only when it holds the count key.
    return !name.isEmpty() && m_file->keys(sectionOf(name)).contains(countKey);
}

std::optional<std::vector<SavedCondition>> SavedQueries::load(const QString& name) const
{
    if (!contains(name))
        return std::nullopt;
    const QString section = sectionOf(name);
    bool read = false;
    const int count = m_file->value(section, countKey).toInt(&read);
    // The conditions are those numbered 1 to the count that the section holds: a count edited
    // by hand never makes this look for numbers that are not there.
    const QString columnKey = QStringLiteral("Column");
    std::vector<int> numbers;
    for (const QString& key : m_file->keys(section)) {
        if (!key.startsWith(columnKey))
            continue;
        bool isNumber = false;
        const int number = key.mid(columnKey.size()).toInt(&isNumber);
        // The key must be exactly the plain "ColumnN": "Column01" parses as 1 but is skipped.
        // Numbers above the count are skipped too, and a count that is not a number skips
        // everything, leaving an empty list.
        if (read && isNumber && number >= 1 && number <= count && key == numbered("Column", number))
            numbers.push_back(number);
    }
    // The numbers sort as numbers, so 10 follows 2 in whatever order the file lists the keys.
    std::sort(numbers.begin(), numbers.end());
    std::vector<SavedCondition> conditions;
    for (const int number : numbers) {
        conditions.push_back({m_file->value(section, numbered("Column", number)),
                              m_file->value(section, numbered("Operator", number)),
                              m_file->value(section, numbered("Value", number))});
    }
    return conditions;
}

SettingsStatus SavedQueries::save(const QString& name,
                                  const std::vector<SavedCondition>& conditions)
{
    if (name.isEmpty())
        return SettingsStatus::InvalidName;
    const QString section = sectionOf(name);
    const WriteThrough now(*m_file);
    // Clearing the section first drops conditions a longer earlier save left behind, such as a
    // Column3 when only two are saved now.
    SettingsStatus status = m_file->removeSection(section);
    const auto write = [&](const QString& key, const QString& value) {
        // After the first failure no further keys are written, and status keeps that failure.
        if (status == SettingsStatus::Ok)
            status = m_file->setValue(section, key, value);
    };
    write(nameKey, name);
    write(countKey, QString::number(conditions.size()));
    int number = 0;
    for (const SavedCondition& condition : conditions) {
        ++number;
        write(numbered("Column", number), condition.column);
        write(numbered("Operator", number), condition.op);
        write(numbered("Value", number), condition.value);
    }
    // Whether it reached the disk is the user's to know: the form says when it did not.
    return status == SettingsStatus::Ok ? m_file->flush() : status;
}

SettingsStatus SavedQueries::remove(const QString& name)
{
    if (name.isEmpty())
        return SettingsStatus::InvalidName;
    const WriteThrough now(*m_file);
    const SettingsStatus status = m_file->removeSection(sectionOf(name));
    return status == SettingsStatus::Ok ? m_file->flush() : status;
}

} // namespace qly
