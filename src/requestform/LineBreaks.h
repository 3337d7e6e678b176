#pragma once
#include <QString>

namespace requestform {

// Multi-line texts are stored with CR LF line breaks, as the records kept
// from earlier versions have them; the boxes of the forms work with LF.
QString storedLineBreaks(const QString& boxText);
QString boxLineBreaks(const QString& storedText);

} // namespace requestform
