#pragma once
#include "app/StartupHooks.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Program;
class StartupView;

// The start-up of PRM2 as one ordered list of named steps, run once: folders,
// the hand-off to a waiting update, the choice of the data folder, the
// database, the updater, the main window, and the clean-up at the end.
class StartupSequence {
public:
    static constexpr double kVersion = 3.0021;
    static constexpr int kProductNumber = 35;
    static const QString kTitle;            // "Permitra 3"
    static const QString kPendingUpdate;    // "UpPRM2.exe"

    enum class Outcome {
        Finished,     // the main window ran and closed; clean-up done
        HandedOff,    // a downloaded update took over
        Ended,        // an archive could not be opened for work
        Failed,       // a database step failed; the error was reported
    };

    struct Step {
        QString name;
        std::function<void()> run;
    };

    // `view` may be null: the sequence then shows nothing.
    StartupSequence(Program& program, StartupView* view, StartupHooks hooks, QStringList arguments);

    std::vector<Step> steps();
    Outcome run();

    // Texts other parts show.
    static QString versionText();           // "3.0021"
    static QString statusText(const Program& program);

private:
    void stop(Outcome why) { outcome_ = why; stopped_ = true; }
    void chooseEnginePrivateFolder();
    void chooseDataFolder();
    // The SERVER setting names a PostgreSQL address: the office's tables are
    // there, its shared folder is SERVERFOLDER; failing that, the clerk
    // chooses between the local data folder and ending the run.
    void connectToDatabaseServer(const QString& address);
    bool serverIsComplete(const QString& server) const;
    void cleanUp();
    void setStatus(const QString& label, int barMax, int barPosition);

    Program& program_;
    StartupView* view_;
    StartupHooks hooks_;
    QStringList arguments_;
    QString candidate_;
    Outcome outcome_ = Outcome::Finished;
    bool stopped_ = false;
};
