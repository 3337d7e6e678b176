#pragma once
#include "platform/os/desktop/QtPickers.h"
#include "platform/os/desktop/QtShell.h"
#include "platform/os/desktop/QtWeb.h"
#include "platform/os/SystemClock.h"
#include "shared/MessageDialog.h"
#include "startup/Program.h"

// The real adapters of every port, for a run on the desktop.
struct DesktopPorts {
    MessageDialog messages;
    os::QtShell shell;
    os::QtPickers pickers;
    os::SystemClock clock;
    os::QtWeb web;

    Ports ports()
    {
        Ports p;
        p.messages = &messages;
        p.shell = &shell;
        p.pickers = &pickers;
        p.clock = &clock;
        p.web = &web;
        return p;
    }
};
