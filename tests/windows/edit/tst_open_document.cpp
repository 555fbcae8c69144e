// What OpenDocument hands the desktop for a note's web address or document path: files by path
// (from the root, from the home folder, under the working folder), links with a scheme as they
// stand, and everything else as a web address.

#include "support/temp_workdir.h"
#include "windows/edit/open_document.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

// Stands in for the desktop: each URL it is handed is only appended to opened, so a test can
// compare everything openDocument passed and how many times it did so.
class RecordingOpener final : public DocumentOpener
{
public:
    void openUrl(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

// Creates any missing parent folders first, then creates or truncates an empty file; the result is
// whether opening it for writing succeeded.
bool makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class OpenDocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void whatTheDesktopIsHanded_data();
    void whatTheDesktopIsHanded();

private:
    // Held in optionals so init can build a fresh folder for every data row and cleanup can
    // destroy it before the next row starts.
    std::optional<TempWorkdir> m_workdir;
    std::optional<QTemporaryDir> m_home;
    // Holds HOME as it was before init, so cleanup can put it back.
    QByteArray m_previousHome;
};

void OpenDocumentTest::init()
{
    m_workdir.emplace();
    m_home.emplace();
    QVERIFY(m_workdir->isValid() && m_home->isValid());
    m_previousHome = qgetenv("HOME");
    // Points HOME at the temporary folder, so "~" in a row resolves there and not to the real home
    // folder.
    qputenv("HOME", QFile::encodeName(m_home->path()));
    QVERIFY(makeFile(m_workdir->filePath(QStringLiteral("folder/readme.txt"))));
    QVERIFY(makeFile(m_workdir->filePath(QStringLiteral("notes.txt"))));
    // x.txt exists while later.txt is never made, so rows can show that a path under ~/ is a file
    // whether it exists or not.
    QVERIFY(makeFile(m_home->filePath(QStringLiteral("x.txt"))));
}

void OpenDocumentTest::cleanup()
{
    // HOME is restored before the temporary folders are released, so no later code sees a HOME
    // that names a folder about to be removed.
    qputenv("HOME", m_previousHome);
    m_home.reset();
    m_workdir.reset();
}

void OpenDocumentTest::whatTheDesktopIsHanded_data()
{
    // Paths are given relative to the working folder ("w/") or the home folder ("h/") and made
    // absolute in the test; an empty expectation is an empty target.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a file under the working folder opens as that file")
        << "folder/readme.txt"
        << "file:w/folder/readme.txt";
    QTest::newRow("a file in the working folder, trailing blanks gone") << "notes.txt   "
                                                                        << "file:w/notes.txt";
    QTest::newRow("a folder under the working folder opens as that folder") << "folder"
                                                                            << "file:w/folder";
    QTest::newRow("./ and ../ are read from the working folder") << "./folder/../notes.txt"
                                                                 << "file:w/notes.txt";
    QTest::newRow("~/ is the home folder") << "~/x.txt"
                                           << "file:h/x.txt";
    QTest::newRow("~ alone is the home folder") << "~"
                                                << "file:h";
    QTest::newRow("a missing file under ~/ is still a file") << "~/later.txt"
                                                             << "file:h/later.txt";
    QTest::newRow("a path from the root is a file, there or not")
        << "/tmp/notes folder/list.txt"
        << "file:/tmp/notes folder/list.txt";
    QTest::newRow("a web address with a scheme stands as it is") << "https://example.com/a?b=c"
                                                                 << "https://example.com/a?b=c";
    QTest::newRow("a mail link stands as it is") << "mailto:ann@example.com?subject=Hi"
                                                 << "mailto:ann@example.com?subject=Hi";
    QTest::newRow("an address without a scheme is a web address") << "example.com/page"
                                                                  << "http://example.com/page";
    QTest::newRow("a relative path that names nothing is a web address")
        << "nowhere/readme.txt"
        << "http://nowhere/readme.txt";
    QTest::newRow("nothing: an empty target") << "   "
                                              << "";
}

void OpenDocumentTest::whatTheDesktopIsHanded()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QUrl url;
    if (expected.startsWith(QLatin1String("file:"))) {
        // Drops the five characters of "file:", so "file:w/notes.txt" becomes "w/notes.txt". The w
        // is then replaced by the current folder's absolute path. A path from the root, such as
        // "/tmp/...", matches neither prefix and is kept as written.
        QString path = expected.sliced(5);
        if (path.startsWith(QLatin1String("w")))
            path = QDir::current().absolutePath() + path.sliced(1);
        else if (path.startsWith(QLatin1String("h")))
            path = m_home->path() + path.sliced(1);
        // fromLocalFile builds the expected URL the same way for every path, including the one
        // with a space.
        url = QUrl::fromLocalFile(path);
    } else if (!expected.isEmpty()) {
        // An empty expectation leaves url as a default, empty QUrl.
        url = QUrl(expected);
    }
    RecordingOpener opener;
    openDocument(opener, text);
    // A list of exactly one element requires openDocument to call the opener once per text. This
    // holds even for blank input, where the one call must carry an empty URL.
    QCOMPARE(opener.opened, QList<QUrl>{url});
}

QTEST_GUILESS_MAIN(OpenDocumentTest)
#include "tst_open_document.moc"
