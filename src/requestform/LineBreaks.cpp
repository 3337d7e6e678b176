/*
 * Both directions settle on LF first, so text that already holds CR LF does not gain a second CR
 * when stored.
 */
#include "requestform/LineBreaks.h"

namespace requestform {

QString storedLineBreaks(const QString& boxText)
{
    QString s = boxLineBreaks(boxText);
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

QString boxLineBreaks(const QString& storedText)
{
    QString s = storedText;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // After the pairs are replaced, so CR LF gives one break, not two.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace requestform
