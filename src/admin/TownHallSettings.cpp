#include "admin/TownHallSettings.h"

#include "startup/Settings.h"

namespace {
const QString kConst = QStringLiteral("CONST");
}

const QStringList& CountyList()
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

TownHallData ReadTownHall(const Settings& settings)
{
    TownHallData d;
    d.primar = settings.ReadSetting(kConst, QStringLiteral("Primar"));
    d.secretar = settings.ReadSetting(kConst, QStringLiteral("Secretar"));
    d.arhitect = settings.ReadSetting(kConst, QStringLiteral("Arhitect"));
    const double judet = settings.ReadSettingNumber(kConst, QStringLiteral("JUDET"));
    d.judet = judet >= 0 && judet < CountyList().size() ? int(judet) : 0;
    d.primaria = settings.ReadSetting(kConst, QStringLiteral("Primaria"));
    return d;
}

void WriteTownHall(const Settings& settings, const TownHallData& data)
{
    settings.WriteSetting(kConst, QStringLiteral("Primar"), data.primar);
    settings.WriteSetting(kConst, QStringLiteral("Secretar"), data.secretar);
    settings.WriteSetting(kConst, QStringLiteral("Arhitect"), data.arhitect);
    settings.WriteSettingNumber(kConst, QStringLiteral("JUDET"), data.judet);
    settings.WriteSetting(kConst, QStringLiteral("Primaria"), data.primaria);
}
