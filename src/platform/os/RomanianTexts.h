#pragma once
#include <QString>
#include <QTranslator>

namespace os {

// The text of a system error (an errno value) in Romanian for the cases a
// clerk meets: a missing file or folder, access refused, a full disk, a file
// in use, a write-protected disk. Others as the system words them.
QString errorText(int code);

// Qt's own texts in the standard windows (file choosers, question buttons,
// the edit menu of a box) and its file error texts, in Romanian: the program
// speaks one language in every window it shows.
class RomanianTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

} // namespace os
