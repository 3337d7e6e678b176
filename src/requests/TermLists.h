#pragma once
// The requests and documents that need action on a day, from one read of
// CERERI, URB and AUT (never one query per request).
#include "terms/TermRule.h"

#include <QDate>
#include <QString>
#include <array>
#include <vector>

class Program;
namespace db { class Engine; }

struct TermRow {
    qint64 idcerere = 0;
    qint64 nrcere = 0;
    QString tipcere;
    QDate datacere;
    terms::TermEntry entry;
};

struct TermLists {
    QDate today;
    // Per terms::TermList, each in the order of its last day (the most
    // urgent first), then by request number.
    std::array<std::vector<TermRow>, terms::kTermListCount> lists;

    const std::vector<TermRow>& of(terms::TermList list) const { return lists[size_t(list)]; }
    int count(terms::TermList list) const { return int(of(list).size()); }
};

// Reads the three tables of the data folder in use as one steady picture
// (no group of another workstation lands in the middle) and sorts every
// request into the lists. os::Failure when a table cannot be read.
TermLists readTermLists(const Program& program, const terms::TermSettings& settings, const QDate& today);
// The same over `dataFolder` with `engine`: what a thread of its own reads
// while the program's engine and folders stay with the windows.
TermLists readTermLists(const QString& dataFolder, db::Engine& engine, const terms::TermSettings& settings,
                        const QDate& today);

// The line of the main window's strip: "3 cereri depasite · 5 acte expira in
// 30 de zile · 2 lucrari neincepute", only the parts that are not zero;
// empty when nothing needs action.
QString termSummary(const TermLists& lists, const terms::TermSettings& settings);
