/*
 * Answers the chooser calls with Qt's static file dialogs, which return only once the user has
 * chosen or cancelled.
 */
#include "platform/os/QtPickers.h"

#include <QDir>
#include <QFileDialog>

namespace os {

QString QtPickers::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    // Cleaning leaves the empty text of a cancelled dialog empty, so callers can still recognise
    // it.
    return QDir::cleanPath(QFileDialog::getExistingDirectory(parent, title, startFolder));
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
