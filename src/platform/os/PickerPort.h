#pragma once
#include <QString>

class QWidget;

namespace os {

// Folder and file choosers. Each returns the chosen full path, or an empty
// text when the user cancelled.
class PickerPort {
public:
    virtual ~PickerPort() = default;
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) = 0;
    virtual QString chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& startFolder) = 0;
    virtual QString chooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& startPath) = 0;
};

} // namespace os
