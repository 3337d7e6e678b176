#pragma once
// A small data folder for the report tests: the five tables, the town hall
// in the settings, the shipped report templates, and requests of every kind.
#include "admin/TownHallSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class Program;

namespace reportfolder {

struct Request {
    int id = 0;
    QString type;        // TIPCERE
    QString subsemn, scopt, statut = QStringLiteral("aprobata");
    QStringList domicile;   // JUDET1 .. AP1, ten parts
    QStringList works;      // JUDET2 .. AP2
    double valoare = 0;
    QString nraut;          // AUT
    QDate dataaut;
    QString arhitect;
    QVariant nrcert; // URB; none: blank
    QDate datacert;
};

// Creates the tables, writes townHall() to the settings and copies
// RaportAC.xls and RaportCU.xls into the data folder in use.
void prepare(Program& program);
// "Sebes" in ALBA.
TownHallData townHall();
void add(Program& program, const Request& r);
// The requests the report tests share (see the .cpp for what each shows).
void addFixtureRequests(Program& program);

// The rows from `first` on, as LibreOffice writes them to CSV after opening the file.
QStringList libreOfficeRows(const QString& xls, int first, const QString& workDir);

const QString kTownHall = QStringLiteral("Sebes");

} // namespace reportfolder
