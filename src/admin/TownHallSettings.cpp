/*
 * Maps the town hall's data to its keys in section "CONST" and supplies the list of counties. The
 * county is stored as a number, its position in countyList(), so reading checks that number
 * against the list, while writing stores it as given. The names pass through unchanged in both
 * directions.
 */
#include "admin/TownHallSettings.h"

#include "startup/Settings.h"

namespace {
const QString kConst = QStringLiteral("CONST");
}

// Stored files hold positions, so reordering, inserting or removing an entry would change the
// county of existing offices; a new one can only go at the end. BRASOV is 7 and BRAILA 8, although
// the alphabet would swap them. The list is built once, at the first call.
const QStringList& countyList()
{
    static const QStringList counties = {
        QStringLiteral("ALBA"),      QStringLiteral("ARAD"),          QStringLiteral("ARGES"),
        QStringLiteral("BACAU"),     QStringLiteral("BIHOR"),         QStringLiteral("BISTRITA-NASAUD"),
        QStringLiteral("BOTOSANI"),  QStringLiteral("BRASOV"),        QStringLiteral("BRAILA"),
        QStringLiteral("BUZAU"),     QStringLiteral("CARAS-SEVERIN"), QStringLiteral("CALARASI"),
        QStringLiteral("CLUJ"),      QStringLiteral("CONSTANTA"),     QStringLiteral("COVASNA"),
        QStringLiteral("DAMBOVITA"), QStringLiteral("DOLJ"),          QStringLiteral("GALATI"),
        QStringLiteral("GIURGIU"),   QStringLiteral("GORJ"),          QStringLiteral("HARGHITA"),
        QStringLiteral("HUNEDOARA"), QStringLiteral("IALOMITA"),      QStringLiteral("IASI"),
        QStringLiteral("ILFOV"),     QStringLiteral("MARAMURES"),     QStringLiteral("MEHEDINTI"),
        QStringLiteral("MURES"),     QStringLiteral("NEAMT"),         QStringLiteral("OLT"),
        QStringLiteral("PRAHOVA"),   QStringLiteral("SATU-MARE"),     QStringLiteral("SALAJ"),
        QStringLiteral("SIBIU"),     QStringLiteral("SUCEAVA"),       QStringLiteral("TELEORMAN"),
        QStringLiteral("TIMIS"),     QStringLiteral("TULCEA"),        QStringLiteral("VASLUI"),
        QStringLiteral("VALCEA"),    QStringLiteral("VRANCEA"),       QStringLiteral("BUCURESTI"),
    };
    return counties;
}

TownHallData readTownHall(const Settings& settings)
{
    TownHallData d;
    d.primar = settings.readSetting(kConst, QStringLiteral("Primar"));
    d.secretar = settings.readSetting(kConst, QStringLiteral("Secretar"));
    d.arhitect = settings.readSetting(kConst, QStringLiteral("Arhitect"));
    const double judet = settings.readSettingNumber(kConst, QStringLiteral("JUDET"));
    // The range is tested on the double, before the cast, because converting a value that does not
    // fit an int is undefined. The list has 42 entries: 41 gives BUCURESTI, 42 and -1 give 0, and
    // a fraction such as 7.9 is cut to 7.
    d.judet = judet >= 0 && judet < countyList().size() ? int(judet) : 0;
    d.primaria = settings.readSetting(kConst, QStringLiteral("Primaria"));
    return d;
}

void writeTownHall(const Settings& settings, const TownHallData& data)
{
    settings.writeSetting(kConst, QStringLiteral("Primar"), data.primar);
    settings.writeSetting(kConst, QStringLiteral("Secretar"), data.secretar);
    settings.writeSetting(kConst, QStringLiteral("Arhitect"), data.arhitect);
    settings.writeSettingNumber(kConst, QStringLiteral("JUDET"), data.judet);
    settings.writeSetting(kConst, QStringLiteral("Primaria"), data.primaria);
}
