#pragma once
// A named settings file in the user's configuration folder ($XDG_CONFIG_HOME/quillary/, else
// ~/.config/quillary/), kept as INI text: sections of text values by key. The program opens
// QLY3.INI once at start; windows keep their placement in it and later code its saved queries.
//
// Reads never fail: a missing file or a missing key gives the caller's default, and a line that
// cannot be read (a hand edit gone wrong, stray bytes) is skipped while the rest of the file
// reads as written. Opening and reading never create anything; the folder and the file are made
// when something is first written. A file with lines that could not be read is kept aside as
// "<name>.bad" (replacing an older one) before the first write rewrites it without them, so
// that what they held can still be mended by hand. This class never interprets values; see
// window_placement.h.
//
// Writes reach the disk when the file is flushed or closed. What must survive a fatal message,
// which ends the program without closing the file (a window's placement, a saved query), is
// written under a WriteThrough.
//
// The file and a copy kept aside are readable and writable by the user only (0600), whatever
// the umask: they hold the user's saved queries.
//
// Names are written exactly as given when made of letters, digits, '_', '-' and '.' (the INI
// writer %-escapes anything else, and reads it back the same). Names are case-sensitive. The
// section "General" is the INI file's [General] section. A name holding '/' or '\' is refused.

#include <memory>
#include <optional>
#include <QString>
#include <QStringList>

class QSettings;

namespace qly {

enum class SettingsStatus
{
    Ok,
    NotOpen,      // open() was not called or failed
    LinesSkipped, // some lines could not be read as INI text and were skipped; the rest reads
    InvalidName,  // an empty section or key, or one holding '/' or '\'
    WriteFailed,  // the file or its folder could not be written, or an unreadable file could
                  // not be kept aside
};

class SettingsFile
{
public:
    static constexpr const char* programFileName = "QLY3.INI";
    static constexpr const char* keptAsideSuffix = ".bad";

    // $XDG_CONFIG_HOME/quillary when that variable holds an absolute path, else
    // ~/.config/quillary.
    static QString folder();
    static QString pathOf(const QString& fileName);

    SettingsFile();
    ~SettingsFile(); // closes
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Opens fileName in folder() (closing any file open before). Ok or LinesSkipped: the file
    // is open either way and a missing file is simply empty.
    SettingsStatus open(const QString& fileName);
    bool isOpen() const { return m_settings != nullptr; }
    QString path() const { return m_path; }

    std::optional<QString> find(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key,
                  const QString& fallback = QString()) const;
    SettingsStatus setValue(const QString& section, const QString& key, const QString& value);
    SettingsStatus remove(const QString& section, const QString& key);
    SettingsStatus removeSection(const QString& section);

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Writes pending changes to disk.
    SettingsStatus flush();
    // Writes and closes. Closing a closed file is Ok.
    SettingsStatus close();

private:
    SettingsStatus prepareWrite(const QString& section);
    bool keepFileWithBadLinesAside() const;
    // Makes the file (empty) or narrows an existing one to the user alone, before a write.
    void protectFile() const;

    std::unique_ptr<QSettings> m_settings;
    QString m_path;
    bool m_keepAside = false; // the file has bad lines and is not yet kept aside
    bool m_changed = false;   // written to since the last flush
};

// Puts the writes made while it lives on disk, together, when it ends:
//
//   {
//       const WriteThrough now(settings);
//       writePlacement(settings, procedure, sizing, placement);
//   }
class WriteThrough
{
public:
    explicit WriteThrough(SettingsFile& file) : m_file(file) {}
    ~WriteThrough() { m_file.flush(); } // a failure is seen again at close, where it is reported
    WriteThrough(const WriteThrough&) = delete;
    WriteThrough& operator=(const WriteThrough&) = delete;

private:
    SettingsFile& m_file;
};

} // namespace qly
