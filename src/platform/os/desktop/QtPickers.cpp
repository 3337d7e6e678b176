#include "platform/os/desktop/QtPickers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace os {

namespace {

// A folder dialog that answers only with a folder the user picked: the folder
// it opens in is no answer of its own, so pressing Enter at once chooses
// nothing (the program folder would otherwise be stored as a working path).
class FolderDialog : public QFileDialog {
public:
    FolderDialog(QWidget* parent, const QString& title, const QString& startFolder) : QFileDialog(parent, title, startFolder)
    {
        setFileMode(QFileDialog::Directory);
        setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        connect(this, &QFileDialog::directoryEntered, this, [this] { picked_ = true; });
        connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { picked_ = !path.isEmpty(); });
    }

    void accept() override
    {
        // A folder selected in the list or typed stands in the name box.
        const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!picked_ && (!name || name->text().trimmed().isEmpty())) {
            QApplication::beep();
            return;
        }
        QFileDialog::accept();
    }

private:
    bool picked_ = false;
};

} // namespace

QString QtPickers::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    FolderDialog dialog(parent, title, startFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::cleanPath(dialog.selectedFiles().constFirst());
}

QString QtPickers::chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& startFolder)
{
    return QFileDialog::getOpenFileName(parent, title, startFolder, filter);
}

QString QtPickers::chooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& startPath)
{
    return QFileDialog::getSaveFileName(parent, title, startPath, filter);
}

} // namespace os
