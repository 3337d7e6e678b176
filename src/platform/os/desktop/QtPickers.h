/*
 * Lets the user pick a folder, a file to open or a file to save through Qt's dialogs; a cancelled
 * dialog gives an empty string.
 */
#pragma once
#include "platform/os/PickerPort.h"

namespace os {

class QtPickers : public PickerPort {
public:
    QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    QString chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& startFolder) override;
    QString chooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& startPath) override;
};

} // namespace os
