#pragma once
// A data folder with the five tables and the shipped templates, and the
// requests a documents test issues from.
#include "support/Sandbox.h"

#include <QMap>
#include <QVariant>

struct RequestData {
    QMap<QString, QVariant> cereri;   // without IDCERERE
    QMap<QString, QVariant> aut;      // dates as "dd.MM.yyyy"
    QMap<QString, QVariant> urb;
    QMap<QString, QString> regime;    // DENUM -> the whole text
};

class DocumentFixture {
public:
    DocumentFixture();

    Sandbox box;
    Program& program;

    // A request of `type` (0, 1, 2) with every field of its tables filled.
    static RequestData fullRequest(int type);
    // Writes the request's CERERI, AUT, URB and REGIM rows under `id`.
    void addRequest(int id, const RequestData& data);

    QString dataFile(const QString& name) const;
};

// Runs LibreOffice headless on `files`, converting each to `format` in `outDir`;
// false when LibreOffice is not installed.
bool convertWithOffice(const QStringList& files, const QString& format, const QString& outDir);
// Brace balance of RTF text: every brace counts, escaped ones too.
int braceBalance(const QByteArray& rtf);
