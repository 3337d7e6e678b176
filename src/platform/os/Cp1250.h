#pragma once
#include <QByteArray>
#include <QString>

namespace os {

// Windows-1250, the code page of every 8-bit text file the program reads or
// writes (tables, INI files, the users file, RTF, archive entry names).
QString fromCp1250(const QByteArray& bytes);
QString fromCp1250(const char* data, qsizetype size);
// Characters without a place in the code page become '?'.
QByteArray toCp1250(const QString& text);
// True when every character of `text` has a place in the code page.
bool fitsCp1250(const QString& text);

} // namespace os
