#pragma once
#include <QString>

namespace os { struct ProgramFolders; }

// The three settings files: shared (PRM2.ini beside the data in use), local
// (PRM2.ini in the local data folder) and workstation (section "35" of the
// workstation file). Nothing is cached: every call opens and closes its file,
// so a value written by one workstation is seen by the next read on another.
class Settings {
public:
    explicit Settings(const os::ProgramFolders& folders);

    QString sharedFile() const;
    QString localFile() const;
    QString workstationFile() const;

    QString readSetting(const QString& section, const QString& key) const;
    void writeSetting(const QString& section, const QString& key, const QString& value) const;
    double readSettingNumber(const QString& section, const QString& key) const;
    void writeSettingNumber(const QString& section, const QString& key, double value) const;

    QString readLocalSetting(const QString& section, const QString& key) const;
    void writeLocalSetting(const QString& section, const QString& key, const QString& value) const;

    QString readWorkstationSetting(const QString& key) const;
    void writeWorkstationSetting(const QString& key, const QString& value) const;

    // Counters of section "INDEX" of the shared file. takeCounter holds a lock
    // on the shared file across its read and write, so two workstations never
    // take the same value.
    QString takeCounter(const QString& key) const;
    QString peekCounter(const QString& key) const;
    void setCounter(const QString& key, double value) const;

    // Shortest decimal text with "." and at most `decimals` decimals
    // (45123, 0.005, 3.0021).
    static QString numberText(double value, int decimals = 4);
    // "." decimal text to number, rounded to four decimals; anything else gives 0.
    static double parseNumber(const QString& text);
    // The same test without rounding; false for a text that is not a number.
    static bool tryParseNumber(const QString& text, double* value);

private:
    const os::ProgramFolders& folders_;
};
