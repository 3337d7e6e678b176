#pragma once
#include "platform/os/NameClaim.h"
#include "platform/dbengine/Engine.h"
#include "platform/os/ProgramFolders.h"
#include "startup/Settings.h"
#include "startup/Windows.h"

class MessagePort;
class ProgressPort;
namespace os {
class ShellPort;
class PickerPort;
class ClockPort;
class WebPort;
}

// The ports a run talks to the outside through; tests put fakes here.
struct Ports {
    MessagePort* messages = nullptr;
    os::ShellPort* shell = nullptr;
    os::PickerPort* pickers = nullptr;
    os::ClockPort* clock = nullptr;
    os::WebPort* web = nullptr;
    // The progress window of long work; none: the work shows nothing.
    ProgressPort* progress = nullptr;
};

// The one context object of a run: folders, settings access, the engine's
// private folder, the ports and the way to the run's windows. Every form and
// service receives it; there is no global mutable state.
class Program {
public:
    Program(const os::ProgramFolders& folders, const Ports& ports);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    os::ProgramFolders& folders() { return folders_; }
    const os::ProgramFolders& folders() const { return folders_; }
    const Settings& settings() const { return settings_; }
    Ports& ports() { return ports_; }

    MessagePort& messages() const { return *ports_.messages; }
    os::ShellPort& shell() const { return *ports_.shell; }
    os::PickerPort& pickers() const { return *ports_.pickers; }
    os::ClockPort& clock() const { return *ports_.clock; }
    os::WebPort& web() const { return *ports_.web; }
    ProgressPort& progress() const;

    // The windows of the run, as whoever created them names them; until then
    // (and for a run without windows) every lookup gives null.
    const Windows& windows() const { return *windows_; }
    void setWindows(const Windows* windows) { windows_ = windows ? windows : &Windows::none(); }

    // The names the run holds until it ends (temporary documents, an opened
    // archive's working folder); like the ports, usable through a const run.
    os::NameClaims& nameClaims() const { return nameClaims_; }

    // The run's database engine: what its statements keep between them (the
    // tables' kept indexes). The program's queries run on it; a one-off
    // statement (a schema step, a distinct list) may run without.
    db::Engine& engine() const { return *engine_; }

    // The database engine's private folder for its temporary files; empty when unset.
    QString enginePrivateFolder;

    // Name of the user logged in (the login name box of the main window).
    QString currentUser;

private:
    os::ProgramFolders folders_;
    Settings settings_;
    Ports ports_;
    const Windows* windows_ = &Windows::none();
    mutable os::NameClaims nameClaims_;
    std::unique_ptr<db::Engine> engine_;
};
