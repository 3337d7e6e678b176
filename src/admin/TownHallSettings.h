#pragma once
#include <QString>
#include <QStringList>

class Settings;

// The town hall's data kept in section "CONST" of the shared settings file.
struct TownHallData {
    QString primar;
    QString secretar;
    QString arhitect;
    int judet = 0;   // position in countyList()
    QString primaria;
};

// The counties in the order whose positions are stored (not alphabetical).
const QStringList& countyList();

// "JUDET" absent, not a number or outside the list gives 0 ("ALBA").
TownHallData readTownHall(const Settings& settings);
// Writes "Primar", "Secretar", "Arhitect", "JUDET" and "Primaria", in this order.
void writeTownHall(const Settings& settings, const TownHallData& data);
