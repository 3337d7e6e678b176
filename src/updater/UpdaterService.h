#pragma once
#include "updater/UpdateList.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace os {
class WebPort;
}

// What the updater shows while it works: the status window's bar and the
// tray icon's tooltip. The forms implement it; tests record it.
class UpdaterView {
public:
    virtual ~UpdaterView() = default;
    virtual void setProgressMaximum(qint64 maximum) = 0;
    virtual void setProgress(qint64 position) = 0;
    virtual void advanceProgress() = 0;
    virtual void setTrayTip(const QString& text) = 0;
};

// The updater's work without windows: its arguments, the update list request
// and the download of the package.
class UpdaterService {
public:
    static constexpr const char* kAgent = "Actualizare";
    static constexpr const char* kDefaultBase = "https://actualizare.permitra.invalid/";
    static constexpr const char* kPackageName = "UpPRM2.exe";
    // Bounds of the two transfers. A list is a few lines per version; a
    // package stops at its announced "SIZE=" and never goes past the cap.
    static constexpr qint64 kMaxListBytes = 32 * 1024;
    static constexpr int kListDeadlineMs = 60 * 1000;
    static constexpr qint64 kMaxPackageBytes = 256 * 1024 * 1024;
    static constexpr int kPackageDeadlineMs = 30 * 60 * 1000;

    UpdaterService(os::WebPort& web, UpdaterView& view);

    // The updater folder (where its executable, "info.txt" and the package go).
    void setFolder(const QString& folder) { folder_ = folder; }
    const QString& folder() const { return folder_; }

    // Takes the command line after the program name; false with fewer than five.
    bool setArguments(const QStringList& arguments);
    const QStringList& arguments() const { return arguments_; }
    qint64 installedVersion() const { return installed_; }

    // The base address of the update service: "URLACTUALIZARE" of section "35"
    // of the workstation settings file, else the default above.
    static QString baseAddress();

    // Result codes of updatelist::Outcome: 0 done, 2, 3 or 4. An answer longer
    // than maxBytes or slower than the deadline is a connection error.
    int downloadFile(const QString& address, const QString& filePath, qint64 maxBytes, int deadlineMs);

    // Requests "info.txt" and reads it; the file is gone afterwards. `list`
    // receives what the section said.
    int readUpdateList(updatelist::UpdateList* list);

    // The check as the status window reports it: readUpdateList, an update
    // without an address counted as up to date, the package's local path
    // derived. A package named other than "UpPRM2.exe" is not written: write
    // error; one at an address the program may not fetch (not https, nor
    // http to the loopback interface) is not offered: connection error.
    struct Check {
        int outcome = updatelist::UpToDate;
        updatelist::UpdateList list;
    };
    Check checkForUpdate();

    const QString& downloadAddress() const { return downloadAddress_; }
    const QString& localFile() const { return localFile_; }

    // Downloads the package found by the check into its local path.
    int downloadPackage();
    // The most bytes the package may have: its "SIZE=" blocks, within the cap.
    qint64 packageLimit() const;

    void clearStop() { stop_ = false; }
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }

    static QString outcomeText(int outcome);

private:
    os::WebPort& web_;
    UpdaterView& view_;
    QString folder_;
    QStringList arguments_;
    qint64 installed_ = 0;
    QString downloadAddress_;
    QString localFile_;
    std::optional<qint64> packageBlocks_;
    bool stop_ = false;
};
