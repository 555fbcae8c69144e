// The settings file on disk under a temporary XDG_CONFIG_HOME, and window placements kept in it.

#include "settings/saved_queries.h"
#include "settings/settings_file.h"
#include "settings/window_placement.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace qly;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare alike; the check at 354 relies on this when no kept-aside copy exists yet.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, because a fresh temporary config home has no program folder. A
// failed QVERIFY here only returns from this helper: the failure is recorded and the calling test
// keeps going.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Qt Test calls each private slot as a test, with init before and cleanup after, and feeds each
// data-driven slot the rows made by its _data companion, so every run reads and writes under its
// own empty config home.
class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Makes a new temporary folder and points XDG_CONFIG_HOME at it, so no run sees files left by
    // another.
    void init();
    void cleanup();

    void folderFollowsXdgConfigHome_data();
    void folderFollowsXdgConfigHome();
    void missingFileGivesDefaultsAndCreatesNothing();
    void firstWriteCreatesFolderAndFileWithExactNames();
    void valuesRoundTripThroughTheFile_data();
    void valuesRoundTripThroughTheFile();
    void handEditedFileReads_data();
    void handEditedFileReads();
    void badLinesAreSkippedAndTheRestKept_data();
    void badLinesAreSkippedAndTheRestKept();
    void savedQueryCountsAreBoundedByTheFile_data();
    void savedQueryCountsAreBoundedByTheFile();
    void fileWithBadLinesIsKeptAsideBeforeItIsRewritten_data();
    void fileWithBadLinesIsKeptAsideBeforeItIsRewritten();
    void fileWithBadLinesThatCannotBeKeptAsideIsNotRewritten();
    void writesUnderAWriteThroughAreOnDiskAtOnce();
    void badNamesAreRefused_data();
    void badNamesAreRefused();
    void unwritableFolderIsReported();
    void sectionsAndKeysCanBeListedAndRemoved();
    void theFileIsReadableByTheUserAlone_data();
    void theFileIsReadableByTheUserAlone();
    void savedQueriesSurviveARestart();
    void savedQueryNamesTheFileCannotHoldAsIs_data();
    void savedQueryNamesTheFileCannotHoldAsIs();

    void placementRoundTrips_data();
    void placementRoundTrips();
    void maximizedWindowKeepsItsNormalPlace();
    void nonsensePlacementGivesDefaults_data();
    void nonsensePlacementGivesDefaults();
    void placementsNearTheEndsOfIntFallBack_data();
    void placementsNearTheEndsOfIntFallBack();

private:
    // Held in an optional so init can build a fresh temporary folder for each run and cleanup can
    // destroy it, which deletes the folder and everything written under it.
    std::optional<QTemporaryDir> m_config;
};

void SettingsTest::init()
{
    // emplace destroys any folder still held before making the new one.
    m_config.emplace();
    QVERIFY(m_config->isValid());
    // encodeName gives the path in the local 8-bit encoding that environment variables hold.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void SettingsTest::cleanup()
{
    // The variable is unset before the folder goes, so nothing later is pointed at a deleted path.
    qunsetenv("XDG_CONFIG_HOME");
    m_config.reset();
}

void SettingsTest::folderFollowsXdgConfigHome_data()
{
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("expected");

    // The rows cover the XDG rules: an absolute path is used as given, while an unset or relative
    // one falls back to .config under the home folder.
    QTest::newRow("an absolute XDG_CONFIG_HOME is used")
        << QStringLiteral("/var/cfg") << QStringLiteral("/var/cfg/quillary");
    QTest::newRow("an unset XDG_CONFIG_HOME means ~/.config")
        << QString() << QDir::homePath() + QStringLiteral("/.config/quillary");
    QTest::newRow("a relative XDG_CONFIG_HOME is ignored")
        << QStringLiteral("cfg") << QDir::homePath() + QStringLiteral("/.config/quillary");
}

void SettingsTest::folderFollowsXdgConfigHome()
{
    QFETCH(QString, configHome);
    QFETCH(QString, expected);
    // A null QString marks the row that unsets the variable; an empty but non-null string would
    // set it to empty instead.
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    QCOMPARE(SettingsFile::folder(), expected);
    // pathOf joins the name to the folder with its letter case kept.
    QCOMPARE(SettingsFile::pathOf(QStringLiteral("QLY3.INI")), expected + "/QLY3.INI");
}

void SettingsTest::missingFileGivesDefaultsAndCreatesNothing()
{
    SettingsFile settings;
    // Opening a file that is not there is not an error; the settings simply start empty.
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    // value returns its third argument when the key is absent, while find returns an empty
    // optional, so only find can tell a missing key from a stored one.
    QCOMPARE(settings.value("Main", "XPos", "7"), QStringLiteral("7"));
    QVERIFY(!settings.find("Main", "XPos"));
    QVERIFY(settings.sections().isEmpty());
    QCOMPARE(settings.close(), SettingsStatus::Ok);
    // Reading alone never creates the program folder, let alone the file.
    QVERIFY(!QFileInfo::exists(m_config->filePath("quillary")));
}

void SettingsTest::firstWriteCreatesFolderAndFileWithExactNames()
{
    SettingsFile settings;
    settings.open(SettingsFile::programFileName);
    QCOMPARE(settings.setValue("Main", "XPos", "10"), SettingsStatus::Ok);
    QCOMPARE(settings.setValue("UpdateSNotes1", "Maximize", "No"), SettingsStatus::Ok);
    QCOMPARE(settings.close(), SettingsStatus::Ok);

    const QString path = m_config->filePath("quillary/QLY3.INI");
    QCOMPARE(settings.path(), path);
    // The expected bytes show the layout: sections in the order first written, one blank line
    // between sections, LF line ends and no trailing blank line.
    QCOMPARE(readAll(path), QByteArray("[Main]\nXPos=10\n\n[UpdateSNotes1]\nMaximize=No\n"));
}

void SettingsTest::valuesRoundTripThroughTheFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Each row writes one value, closes, and reads it back from a new object, with values picked
    // so that any quoting, splitting or trimming on the way would show.
    QTest::newRow("plain text") << "printnote"
                                << "Width"
                                << "320";
    QTest::newRow("commas stay one text, not a list") << "Main"
                                                      << "Topic"
                                                      << "milk, eggs, bread";
    QTest::newRow("semicolon and equals sign") << "Main"
                                               << "Expr"
                                               << "a=1; b=2";
    QTest::newRow("a leading @ is not a type marker") << "Main"
                                                      << "Mail"
                                                      << "@Variant(x)";
    QTest::newRow("quotes and backslashes") << "Main"
                                            << "Q"
                                            << R"(say "hi" \ bye)";
    QTest::newRow("leading and trailing blanks kept") << "Main"
                                                      << "Pad"
                                                      << "  pad  ";
    QTest::newRow("accents and symbols beyond the basic plane")
        << "Main"
        << "U" << QString::fromUtf8("Crème brûlée \xF0\x9F\x8D\xB0");
    // The empty value must come back as a present empty string, which is why the check at 194
    // compares find's optional and not value.
    QTest::newRow("an empty value is not a missing one") << "Main"
                                                         << "Empty"
                                                         << "";
    QTest::newRow("a saved query named with spaces") << "Query Notes"
                                                     << "Overdue reminders"
                                                     << "DUE < TODAY()";
    // General is checked as an ordinary section name that keeps its key.
    QTest::newRow("the General section") << "General"
                                         << "Version"
                                         << "4.01";
}

void SettingsTest::valuesRoundTripThroughTheFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    {
        // This object is destroyed before the second one opens, so the value read below can only
        // have come from disk.
        SettingsFile settings;
        settings.open(SettingsFile::programFileName);
        QCOMPARE(settings.setValue(section, key, value), SettingsStatus::Ok);
        QCOMPARE(settings.close(), SettingsStatus::Ok);
    }
    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    QCOMPARE(settings.find(section, key), std::optional<QString>(value));
    // Exactly one section and one key are expected, so nothing beyond the stored value is written.
    QCOMPARE(settings.sections(), QStringList{section});
    QCOMPARE(settings.keys(section), QStringList{key});
}

void SettingsTest::handEditedFileReads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The rows are text a person might type by hand: unquoted commas, a quoted value whose quotes
    // are dropped, CRLF line ends, a General section, and keys that differ only in case.
    QTest::newRow("unquoted commas read as the text")
        << QByteArray("[Main]\nTopic=milk, eggs\n") << "Main"
        << "Topic"
        << "milk, eggs";
    QTest::newRow("a quoted value") << QByteArray("[Main]\nTopic=\"a;b\"\n") << "Main"
                                    << "Topic"
                                    << "a;b";
    QTest::newRow("Windows line ends") << QByteArray("[Main]\r\nXPos=12\r\nYPos=34\r\n") << "Main"
                                       << "YPos"
                                       << "34";
    QTest::newRow("a plain [General] section")
        << QByteArray("[General]\nVersion=3\n[Main]\nXPos=1\n") << "General"
        << "Version"
        << "3";
    // Both keys are kept apart, so reading XPos gives 2, not the value of xpos.
    QTest::newRow("keys differing only in case are different keys")
        << QByteArray("[Main]\nxpos=1\nXPos=2\n") << "Main"
        << "XPos"
        << "2";
}

void SettingsTest::handEditedFileReads()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // writeAll also creates the folder that open looks in.
    writeAll(SettingsFile::pathOf(SettingsFile::programFileName), text);
    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    QCOMPARE(settings.value(section, key), expected);
}

void SettingsTest::badLinesAreSkippedAndTheRestKept_data()
{
    QTest::addColumn<QByteArray>("bad");

    QTest::newRow("a section header never closed") << QByteArray("[[[garbage\n");
    QTest::newRow("a line that is not key=value") << QByteArray("XPos\n");
    // The length 10 is given because the literal holds a zero byte, which would otherwise end the
    // QByteArray there.
    QTest::newRow("binary bytes") << QByteArray("\x01\x02\xff\xfe\x00\x7f\x1b[2J\n", 10);
    QTest::newRow("a last line without a line end") << QByteArray("[[[garbage");
}

void SettingsTest::badLinesAreSkippedAndTheRestKept()
{
    // A hand-edited file with one bad line: the saved query and the placement around it are
    // still read, and still there after the program has written the file again.
    QFETCH(QByteArray, bad);
    const QString path = SettingsFile::pathOf(SettingsFile::programFileName);
    // The bad line sits between the Main placement and the saved query, so text on both sides of
    // it is checked.
    const QByteArray text = "[Main]\nXPos=10\n" + bad +
                            "\n[Main.Query.Late]\nName=Late\nConditions=1\n"
                            "Column1=UPPER(sno:TOPIC)\nOperator1=Contains\nValue1=milk\n";
    writeAll(path, text);
    // The one condition the query section describes through Column1, Operator1 and Value1.
    const std::vector<SavedCondition> late{{"UPPER(sno:TOPIC)", "Contains", "milk"}};
    for (int run = 0; run < 2; ++run) {
        SettingsFile settings;
        // Opened again in the same run, the reader has seen the file before and must still
        // say that a line was skipped.
        QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::LinesSkipped);
        QCOMPARE(settings.value("Main", "XPos", "d"), QStringLiteral("10"));
        // The query section is named Main.Query.Late, so a SavedQueries over Main finds it under
        // the name Late.
        const SavedQueries queries(settings, "Main");
        QCOMPARE(queries.names(), QStringList{"Late"});
        QCOMPARE(queries.load("Late"), std::optional(late));
        QCOMPARE(settings.close(), SettingsStatus::Ok);
        QCOMPARE(readAll(path), text); // reading alone leaves the file as it was
    }
    {
        SettingsFile settings;
        settings.open(SettingsFile::programFileName);
        // A write to any section rewrites the whole file; afterwards open returns Ok rather than
        // LinesSkipped, since the bad line is not written back.
        QCOMPARE(settings.setValue("about", "XPos", "5"), SettingsStatus::Ok);
        QCOMPARE(settings.close(), SettingsStatus::Ok);
    }
    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    QCOMPARE(settings.value("Main", "XPos"), QStringLiteral("10"));
    QCOMPARE(settings.value("about", "XPos"), QStringLiteral("5"));
    QCOMPARE(SavedQueries(settings, "Main").load("Late"), std::optional(late));
    // trimmed drops the line end the bad text may or may not carry, so each row looks for the same
    // bare line followed by a newline.
    QVERIFY(!readAll(path).contains(bad.trimmed() + '\n'));
}

void SettingsTest::savedQueryCountsAreBoundedByTheFile_data()
{
    // Kept as raw bytes so counts beyond the range of int can be written as they are.
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QByteArray>("more"); // conditions beyond the first
    QTest::addColumn<QStringList>("values");

    QTest::newRow("a count far beyond the conditions")
        << QByteArray("2147483647") << QByteArray("Column9=UPPER(sno:URL)\nValue9=www\n")
        << QStringList{"milk", "www"};
    // A negative count and one too large for a number both give no conditions, though Column1 is
    // in the file.
    QTest::newRow("a negative count") << QByteArray("-5") << QByteArray() << QStringList{};
    QTest::newRow("a count too large for a number")
        << QByteArray("99999999999999999999") << QByteArray() << QStringList{};
    // Count 1 reads only Column1; Column2 is there but ignored.
    QTest::newRow("conditions beyond the count are not read")
        << QByteArray("1") << QByteArray("Column2=UPPER(sno:URL)\n") << QStringList{"milk"};
    // Count 3 with condition 2 missing still yields condition 3, so one gap does not end the walk.
    QTest::newRow("a condition taken out by hand")
        << QByteArray("3") << QByteArray("Column3=UPPER(sno:URL)\nValue3=www\n")
        << QStringList{"milk", "www"};
    // Column03 and Column+2 are not read as conditions 3 and 2, so only milk is loaded.
    QTest::newRow("a number written another way is not a condition")
        << QByteArray("3") << QByteArray("Column03=UPPER(sno:URL)\nColumn+2=UPPER(sno:URL)\n")
        << QStringList{"milk"};
}

void SettingsTest::savedQueryCountsAreBoundedByTheFile()
{
    // No count in a hand-edited file makes loading walk numbers that cannot be there.
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, more);
    QFETCH(QStringList, values);
    writeAll(SettingsFile::pathOf(SettingsFile::programFileName),
             "[Main.Query.Late]\nName=Late\nConditions=" + count +
                 "\nColumn1=UPPER(sno:TOPIC)\nOperator1=Contains\nValue1=milk\n" + more);
    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    const std::optional<std::vector<SavedCondition>> loaded =
        SavedQueries(settings, "Main").load("Late");
    // In every row the named query is found, even when it ends up with no conditions.
    QVERIFY(loaded);
    QStringList read;
    // Only the values are collected; they are enough to show which numbered conditions were
    // loaded.
    for (const SavedCondition& condition : *loaded)
        read.append(condition.value);
    QCOMPARE(read, values);
}

void SettingsTest::fileWithBadLinesIsKeptAsideBeforeItIsRewritten_data()
{
    QTest::addColumn<QByteArray>("text");
    // Whether a kept-aside copy from an earlier run is already there before open.
    QTest::addColumn<bool>("olderAside");
    QTest::addColumn<QByteArray>("rewritten");

    // The unclosed header still puts XPos=10 under Main in the rewrite, while in the next row the
    // XPos line without an equals sign is dropped and YPos kept.
    QTest::newRow("a section header never closed")
        << QByteArray("[Main\nXPos=10\n") << false
        << QByteArray("[Main]\nXPos=10\n\n[about]\nXPos=5\n");
    QTest::newRow("a line that is not key=value, replacing an older copy")
        << QByteArray("[Main]\nXPos\nYPos=3\n") << true
        << QByteArray("[Main]\nYPos=3\n\n[about]\nXPos=5\n");
}

void SettingsTest::fileWithBadLinesIsKeptAsideBeforeItIsRewritten()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, olderAside);
    QFETCH(QByteArray, rewritten);
    const QString path = SettingsFile::pathOf(SettingsFile::programFileName);
    const QString aside = path + QStringLiteral(".bad");
    writeAll(path, text);
    if (olderAside)
        writeAll(aside, "[Old]\nXPos=1\n");

    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::LinesSkipped);
    // Opening alone neither makes nor touches the .bad copy.
    QCOMPARE(readAll(aside), olderAside ? QByteArray("[Old]\nXPos=1\n") : QByteArray());
    // The first write copies the original text to the .bad file, replacing any older copy; close
    // then writes the main file without the bad lines.
    QCOMPARE(settings.setValue("about", "XPos", "5"), SettingsStatus::Ok);
    QCOMPARE(readAll(aside), text); // kept before anything replaces it
    QCOMPARE(settings.close(), SettingsStatus::Ok);
    QCOMPARE(readAll(path), rewritten);
    QCOMPARE(readAll(aside), text);
}

void SettingsTest::fileWithBadLinesThatCannotBeKeptAsideIsNotRewritten()
{
    const QString path = SettingsFile::pathOf(SettingsFile::programFileName);
    const QByteArray text("[Main\nXPos=10\n");
    writeAll(path, text);
    // A folder where the copy would go stands in the way.
    QVERIFY(QDir().mkpath(path + QStringLiteral(".bad/inside")));

    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::LinesSkipped);
    // With no copy kept aside the write is refused, and the file on disk is left as it was even
    // after close returns Ok.
    QCOMPARE(settings.setValue("about", "XPos", "5"), SettingsStatus::WriteFailed);
    // The values read at open are still there after the refused write.
    QCOMPARE(settings.value("Main", "XPos", "d"), QStringLiteral("10"));
    QCOMPARE(settings.close(), SettingsStatus::Ok);
    QCOMPARE(readAll(path), text);
}

void SettingsTest::writesUnderAWriteThroughAreOnDiskAtOnce()
{
    // What must survive a fatal message, which ends the program without closing the file.
    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    {
        // While this guard lives, writes are pushed to disk; the file is read below with the
        // settings still open and never closed.
        const WriteThrough now(settings);
        settings.setValue("Main", "XPos", "10");
        settings.setValue("Main", "YPos", "20");
    }
    QCOMPARE(readAll(settings.path()), QByteArray("[Main]\nXPos=10\nYPos=20\n"));
}

void SettingsTest::badNamesAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");

    // Each row holds one name that cannot be stored; setValue and remove both refuse it with
    // InvalidName, and since nothing is written, no file appears.
    QTest::newRow("an empty section") << ""
                                      << "XPos";
    QTest::newRow("an empty key") << "Main"
                                  << "";
    QTest::newRow("a slash would open a nested section") << "Main"
                                                         << "Pos/X";
    QTest::newRow("a backslash in a section") << "Ma\\in"
                                              << "XPos";
}

void SettingsTest::badNamesAreRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    SettingsFile settings;
    settings.open(SettingsFile::programFileName);
    QCOMPARE(settings.setValue(section, key, "1"), SettingsStatus::InvalidName);
    QCOMPARE(settings.remove(section, key), SettingsStatus::InvalidName);
    QVERIFY(!settings.find(section, key));
    QCOMPARE(settings.close(), SettingsStatus::Ok);
    QVERIFY(!QFileInfo::exists(settings.path()));
}

void SettingsTest::unwritableFolderIsReported()
{
    // The configuration "folder" is a plain file, so nothing can be made under it.
    const QString blocker = m_config->filePath("blocker");
    writeAll(blocker, "x");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
    SettingsFile settings;
    // Open still succeeds; the failure shows only when close tries to create the folder and write
    // the file.
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    // The status here is left unchecked; it is close that must report WriteFailed.
    settings.setValue("Main", "XPos", "1");
    QCOMPARE(settings.close(), SettingsStatus::WriteFailed);

    // An object that was never opened refuses both writes and flushes with NotOpen.
    SettingsFile never;
    QCOMPARE(never.setValue("Main", "XPos", "1"), SettingsStatus::NotOpen);
    QCOMPARE(never.flush(), SettingsStatus::NotOpen);
}

void SettingsTest::sectionsAndKeysCanBeListedAndRemoved()
{
    SettingsFile settings;
    // The same object is opened and closed three times; each reopen reads back only what reached
    // the disk.
    settings.open(SettingsFile::programFileName);
    settings.setValue("Query Notes", "Overdue", "DUE < TODAY()");
    settings.setValue("Query Notes", "Milk", "TOPIC = 'milk'");
    settings.setValue("Query Reminders", "Today", "DUE = TODAY()");
    settings.setValue("Main", "XPos", "3");
    settings.close();

    settings.open(SettingsFile::programFileName);
    QStringList sections = settings.sections();
    // Sorted because only which names are listed is checked, not their order.
    sections.sort();
    QCOMPARE(sections, (QStringList{"Main", "Query Notes", "Query Reminders"}));
    QStringList keys = settings.keys("Query Notes");
    keys.sort();
    QCOMPARE(keys, (QStringList{"Milk", "Overdue"}));

    // Removing one key and a whole section, then closing, must carry both removals to disk.
    QCOMPARE(settings.remove("Query Notes", "Milk"), SettingsStatus::Ok);
    QCOMPARE(settings.removeSection("Query Reminders"), SettingsStatus::Ok);
    settings.close();

    settings.open(SettingsFile::programFileName);
    QCOMPARE(settings.keys("Query Notes"), QStringList{"Overdue"});
    // A removed section lists no keys rather than failing.
    QVERIFY(settings.keys("Query Reminders").isEmpty());
    QCOMPARE(settings.value("Main", "XPos"), QStringLiteral("3"));
}

void SettingsTest::theFileIsReadableByTheUserAlone_data()
{
    QTest::addColumn<bool>("existing"); // the file was there before, readable by everyone
    // When set, the earlier file has an unclosed header, so the first write also makes a
    // kept-aside copy whose mode is checked at the end.
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("a new file") << false << false;
    QTest::newRow("a file others could read is narrowed") << true << false;
    QTest::newRow("a file with a bad line, kept aside") << true << true;
}

void SettingsTest::theFileIsReadableByTheUserAlone()
{
    QFETCH(bool, existing);
    QFETCH(bool, unreadable);
    // The usual desktop umask, restored however the test ends.
    struct Umask
    {
        // With umask 022 new files are created readable by group and others, so the file is
        // narrowed only if the settings code sets the mode itself; the destructor restores the old
        // mask even when a check returns early.
        mode_t before = ::umask(022);
        ~Umask() { ::umask(before); }
    } umask;
    const QString path = SettingsFile::pathOf(SettingsFile::programFileName);
    if (existing) {
        writeAll(path, unreadable ? QByteArray("[Main\nXPos=1\n") : QByteArray("[Main]\nXPos=1\n"));
        // Confirms the starting file really is readable by others before the write narrows it.
        QVERIFY(QFile::permissions(path) & QFileDevice::ReadOther);
    }
    SettingsFile settings;
    settings.open(SettingsFile::programFileName);
    {
        const WriteThrough now(settings);
        QCOMPARE(settings.setValue("Main.Query.Mine", "Value1", "secret"), SettingsStatus::Ok);
    }
    // Every group and other bit; the file must have none of them and must keep owner read and
    // write.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const auto isUsersAlone = [&others](const QString& file) {
        const QFileDevice::Permissions mode = QFile::permissions(file);
        return (mode & others) == 0 && (mode & QFileDevice::ReadOwner) &&
               (mode & QFileDevice::WriteOwner);
    };
    QVERIFY(isUsersAlone(path));
    // This later write is not under a write-through and reaches the disk at close, where the mode
    // must stay narrowed.
    settings.setValue("Main", "XPos", "2");
    QCOMPARE(settings.close(), SettingsStatus::Ok);
    QVERIFY(isUsersAlone(path)); // a later write keeps it so
    if (unreadable)
        QVERIFY(isUsersAlone(path + QLatin1String(SettingsFile::keptAsideSuffix)));
}

void SettingsTest::savedQueriesSurviveARestart()
{
    // Values with apostrophes, commas, parentheses and double quotes, plus an empty value, all of
    // which must come back as they were saved.
    const std::vector<SavedCondition> late{
        {"UPPER(sno:TOPIC)", "Contains", "o'brien, (and) OR \"x\""},
        {"UPPER(sno:REMINDERDATE)", "<=", "2026-12-25"},
        {"UPPER(sno:URL)", "=", ""},
    };
    {
        SettingsFile settings;
        settings.open(SettingsFile::programFileName);
        SavedQueries queries(settings, "Main");
        QCOMPARE(queries.save("Late reminders", late), SettingsStatus::Ok);
        QCOMPARE(queries.save("apples", {{"UPPER(sno:TOPIC)", "Begins", "apple"}}),
                 SettingsStatus::Ok);
        // The most-recent query is stored like any other but is left out of names at 533.
        QCOMPARE(queries.save(SavedQueries::mostRecentName, late), SettingsStatus::Ok);
        // Queries under another prefix are kept apart: Elsewhere is not found through Main at 537.
        SavedQueries archive(settings, "Other");
        QCOMPARE(archive.save("Elsewhere", late), SettingsStatus::Ok);
        // On disk at once, before the file is closed.
        QVERIFY(readAll(settings.path()).contains("[Main.Query.Late%20reminders]"));
        settings.close();
    }
    SettingsFile restarted;
    restarted.open(SettingsFile::programFileName);
    SavedQueries queries(restarted, "Main");
    // The expected order puts apples before Late reminders, so names are not listed by raw
    // character codes, where upper case sorts first.
    QCOMPARE(queries.names(), (QStringList{"apples", "Late reminders"}));
    QCOMPARE(queries.load("Late reminders"), std::optional(late));
    QCOMPARE(queries.load(SavedQueries::mostRecentName), std::optional(late));
    QVERIFY(!queries.load("late reminders")); // names are kept as typed
    QVERIFY(!queries.load("Elsewhere"));

    // Saving again replaces; deleting takes the query out.
    QCOMPARE(queries.save("Late reminders", {late[1]}), SettingsStatus::Ok);
    // The replaced query now holds only the one condition given.
    QCOMPARE(queries.load("Late reminders")->size(), size_t(1));
    QCOMPARE(queries.remove("apples"), SettingsStatus::Ok);
    QCOMPARE(queries.names(), QStringList{"Late reminders"});
    // isReserved accepts TSMRU but not tsMRU2, which differs both in letter case and by a trailing
    // digit.
    QVERIFY(SavedQueries::isReserved("TSMRU"));
    QVERIFY(!SavedQueries::isReserved("tsMRU2"));
}

void SettingsTest::savedQueryNamesTheFileCannotHoldAsIs_data()
{
    // Each name holds characters that cannot stand in a section header as they are; the percent
    // row also checks that a literal %2F comes back as typed and not as a slash.
    QTest::addColumn<QString>("name");
    QTest::newRow("a slash") << "Work/home";
    QTest::newRow("a backslash") << "C:\\notes";
    QTest::newRow("a percent sign and what looks escaped") << "100% %2F done";
    QTest::newRow("brackets and an equals sign") << "[x] = y";
    QTest::newRow("accents") << "Émile's été";
}

void SettingsTest::savedQueryNamesTheFileCannotHoldAsIs()
{
    QFETCH(QString, name);
    const std::vector<SavedCondition> conditions{{"UPPER(sno:TOPIC)", "=", name}};
    SettingsFile settings;
    settings.open(SettingsFile::programFileName);
    QCOMPARE(SavedQueries(settings, "Main").save(name, conditions), SettingsStatus::Ok);
    settings.close();
    settings.open(SettingsFile::programFileName);
    const SavedQueries queries(settings, "Main");
    // names gives back the name exactly as it was saved, after a close and a reopen.
    QCOMPARE(queries.names(), QStringList{name});
    QCOMPARE(queries.load(name), std::optional(conditions));
}

void SettingsTest::placementRoundTrips_data()
{
    QTest::addColumn<Sizing>("sizing");
    QTest::addColumn<QSize>("expectedSize");

    // A resizable window reads back the saved 640x480; a fixed one always opens at the 300x200
    // given in the rules.
    QTest::newRow("a resizable window keeps its size") << Sizing::Resizable << QSize(640, 480);
    QTest::newRow("a fixed window always opens at its own size")
        << Sizing::Fixed << QSize(300, 200);
}

void SettingsTest::placementRoundTrips()
{
    QFETCH(Sizing, sizing);
    QFETCH(QSize, expectedSize);
    // The rules hold the sizing, the standard size and the screen rectangles, here a single
    // 1920x1080 screen.
    const PlacementRules rules{sizing, QSize(300, 200), {QRect(0, 0, 1920, 1080)}};
    {
        SettingsFile settings;
        settings.open(SettingsFile::programFileName);
        // The saved placement is given as maximized flag, position of the normal window, and its
        // size.
        writePlacement(settings, "BrowseARC", sizing, {false, QPoint(120, 80), QSize(640, 480)});
        settings.close();
    }
    SettingsFile settings;
    settings.open(SettingsFile::programFileName);
    const WindowPlacement placement = readPlacement(settings, "BrowseARC", rules);
    QVERIFY(!placement.maximized);
    QCOMPARE(placement.position, std::optional<QPoint>(QPoint(120, 80)));
    QCOMPARE(placement.size, expectedSize);
    // For a fixed window no Width key is written at all.
    QCOMPARE(settings.find("BrowseARC", "Width").has_value(), sizing == Sizing::Resizable);
}

void SettingsTest::maximizedWindowKeepsItsNormalPlace()
{
    SettingsFile settings;
    settings.open(SettingsFile::programFileName);
    writePlacement(settings, "Main", Sizing::Resizable, {false, QPoint(50, 60), QSize(500, 400)});
    // Saving the maximized state leaves the normal position and size from the earlier write in
    // place; only Maximize changes, so restoring from maximized can go back to 500x400 at 50,60.
    writePlacement(settings, "Main", Sizing::Resizable, {true, QPoint(0, 0), QSize(1920, 1080)});
    settings.close();

    QCOMPARE(readAll(settings.path()),
             QByteArray("[Main]\nHeight=400\nMaximize=Yes\nWidth=500\nXPos=50\nYPos=60\n"));
    settings.open(SettingsFile::programFileName);
    const WindowPlacement placement = readPlacement(
        settings, "Main", {Sizing::Resizable, QSize(300, 200), {QRect(0, 0, 1920, 1080)}});
    QVERIFY(placement.maximized);
    QCOMPARE(placement.position, std::optional<QPoint>(QPoint(50, 60)));
    QCOMPARE(placement.size, QSize(500, 400));
}

void SettingsTest::nonsensePlacementGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<Sizing>("sizing");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QPoint>("position"); // (-1, -1): no saved position is used
    QTest::addColumn<QSize>("size");

    const QPoint none(-1, -1);
    const QSize standard(400, 300);
    // Returns the new row so each call can stream its remaining columns after the section text.
    const auto row = [](const char* tag, const char* keys) -> QTestData& {
        return QTest::newRow(tag) << QByteArray(keys);
    };
    // Screens: 1920x1080 at the origin, and 1280x1024 to its right.
    row("a placement on the second screen is kept", "XPos=2000\nYPos=100\nWidth=500\nHeight=400\n")
        << Sizing::Resizable << false << QPoint(2000, 100) << QSize(500, 400);
    row("an empty section gives every default", "")
        << Sizing::Resizable << false << none << standard;
    row("a position far off every screen falls back to the default", "XPos=10000\nYPos=10000\n")
        << Sizing::Resizable << false << none << standard;
    row("a title bar above the top of the screens falls back", "XPos=100\nYPos=-30\n")
        << Sizing::Resizable << false << none << standard;
    // The second screen is 1024 high, so y 1050 is below it, and x 2000 is past the right edge of
    // the first screen.
    row("a window below the shorter screen falls back", "XPos=2000\nYPos=1050\n")
        << Sizing::Resizable << false << none << standard;
    // With the default 400 width the window spans -300 to 100, so 100 pixels of its top edge are
    // on the first screen.
    row("a window hanging off the left edge is kept while it can be grabbed",
        "XPos=-300\nYPos=10\n")
        << Sizing::Resizable << false << QPoint(-300, 10) << standard;
    // The second screen ends at x 3200, so from 3180 only 20 pixels of the top edge are visible,
    // which is too little.
    row("only 20 pixels of the top edge on screen falls back", "XPos=3180\nYPos=10\n")
        << Sizing::Resizable << false << none << standard;
    row("only one coordinate saved falls back", "XPos=10\n")
        << Sizing::Resizable << false << none << standard;
    row("a non-number position falls back", "XPos=abc\nYPos=10\n")
        << Sizing::Resizable << false << none << standard;
    row("a fractional position is not a number", "XPos=10.5\nYPos=10\n")
        << Sizing::Resizable << false << none << standard;
    row("blanks around a number are ignored", "XPos= 120 \nYPos=80\n")
        << Sizing::Resizable << false << QPoint(120, 80) << standard;
    // A bad width or height falls back on its own: here width goes to 400 while the height of 250
    // is kept.
    row("a zero width gives the default width", "Width=0\nHeight=250\n")
        << Sizing::Resizable << false << none << QSize(400, 250);
    row("a negative height gives the default height", "Width=450\nHeight=-5\n")
        << Sizing::Resizable << false << none << QSize(450, 300);
    row("a size beyond every screen together gives the default", "Width=100000\nHeight=90000\n")
        << Sizing::Resizable << false << none << standard;
    // 3000 fits within the combined 3200 width of the two screens, so it is kept.
    row("a width spanning both screens is kept", "Width=3000\nHeight=600\n")
        << Sizing::Resizable << false << none << QSize(3000, 600);
    row("a size with a unit is not a number", "Width=12px\nHeight=600\n")
        << Sizing::Resizable << false << none << QSize(400, 600);
    row("a fixed window ignores a saved size", "Width=900\nHeight=700\n")
        << Sizing::Fixed << false << none << standard;
    row("Maximize holding nonsense means not maximized", "Maximize=Perhaps\n")
        << Sizing::Resizable << false << none << standard;
    row("Maximize in lower case still counts", "Maximize=yes\n")
        << Sizing::Resizable << true << none << standard;
}

void SettingsTest::nonsensePlacementGivesDefaults()
{
    QFETCH(QByteArray, section);
    QFETCH(Sizing, sizing);
    QFETCH(bool, maximized);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    // Every row is valid key=value text, so open returns Ok; the nonsense is judged by
    // readPlacement, not by the file reader.
    writeAll(SettingsFile::pathOf(SettingsFile::programFileName), "[UpdateSNotes]\n" + section);
    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    const PlacementRules rules{
        sizing, QSize(400, 300), {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}};
    const WindowPlacement placement = readPlacement(settings, "UpdateSNotes", rules);
    QCOMPARE(placement.maximized, maximized);
    QCOMPARE(placement.position.value_or(QPoint(-1, -1)), position);
    QCOMPARE(placement.size, size);
}

void SettingsTest::placementsNearTheEndsOfIntFallBack_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QPoint>("position"); // (-1, -1): no saved position is used
    const QPoint none(-1, -1);
    // 2147482950 plus the width 700 is 2147483650, three past the largest int, so the right edge
    // cannot be computed in int.
    QTest::newRow("a right edge past the largest int")
        << QByteArray("XPos=2147482950\nYPos=10\nWidth=700\nHeight=400\n") << none;
    QTest::newRow("the largest int as position")
        << QByteArray("XPos=2147483647\nYPos=2147483647\n") << none;
    QTest::newRow("a title bar past the largest int")
        << QByteArray("XPos=10\nYPos=2147483640\n") << none;
    // Even with a 3000 width the right edge is near -2147480648, far left of any screen.
    QTest::newRow("the smallest int as position")
        << QByteArray("XPos=-2147483648\nYPos=-2147483648\nWidth=3000\n") << none;
    // From x -2900 a 3000 width reaches x 100, so 100 pixels lie on the first screen and the
    // position is kept.
    QTest::newRow("a wide window from far left reaching the screen is kept")
        << QByteArray("XPos=-2900\nYPos=10\nWidth=3000\n") << QPoint(-2900, 10);
}

void SettingsTest::placementsNearTheEndsOfIntFallBack()
{
    QFETCH(QByteArray, section);
    QFETCH(QPoint, position);
    writeAll(SettingsFile::pathOf(SettingsFile::programFileName), "[Main]\n" + section);
    SettingsFile settings;
    QCOMPARE(settings.open(SettingsFile::programFileName), SettingsStatus::Ok);
    const PlacementRules rules{
        Sizing::Resizable, QSize(400, 300), {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}};
    const WindowPlacement placement = readPlacement(settings, "Main", rules);
    QCOMPARE(placement.position.value_or(QPoint(-1, -1)), position);
}

// Runs the tests with a QCoreApplication and no GUI; the moc include that follows is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
