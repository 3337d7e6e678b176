#pragma once
// A data folder of generated requests around a year's end, with what the
// figures must not miscount: months without requests, numbered acts without
// a date, dates without a number, documents dated before their request,
// fees without a receipt date or received outside the period, a permit's
// row beside a certificate, types the program does not write. The test
// counts its own rows to know every figure.
#include <QDate>
#include <QString>
#include <QVector>

class Program;

struct StatsRow {
    qint64 id = 0;
    QString tipcere;
    QString statut;
    QDate datacere;
    qint64 taxaBani = 0;
    QDate chitdata;
    QString strada2;
    qint64 nrcert = 0;
    QDate datacert;
    QString nraut;
    QDate dataaut;
};

struct StatsFolder {
    // The period the rows are made around: November 2025 to February 2026,
    // with no request registered in December.
    static QDate from() { return QDate(2025, 11, 1); }
    static QDate to() { return QDate(2026, 2, 28); }

    // Creates the tables in the data folder in use and writes `count`
    // generated requests (and a few fixed ones), in an order that is not
    // the tables' natural one.
    static QVector<StatsRow> fill(Program& program, int count);
};
