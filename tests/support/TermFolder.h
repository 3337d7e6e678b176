#pragma once
// A data folder whose requests stand in the lists of legal terms by
// construction: the dates are chosen from "today" by plain date arithmetic,
// so a test knows each list's rows without asking the program's rule.
#include <QDate>
#include <QString>
#include <QVector>

class Program;

struct ExpectedTermRow {
    QString list; // as prm2-tool names it
    qint64 idcerere;
    qint64 nrcere;
    QString tipcere;
    QDate datacere;
    QDate term;
    qint64 daysLeft;
};

struct TermFolder {
    static constexpr int kLate = 4; // certificates "in lucru", 1 to 4 days over
    static constexpr int kDue = 3; // permits "in lucru", due today to in 2 days
    static constexpr int kExpiring = 5; // approved certificates, valid 0 to 28 days more
    static constexpr int kNotStarted = 2; // approved permits, validity over, no start
    static constexpr int kWorksLate = 1; // approved permits started, duration over

    // Creates the tables in the data folder in use and writes the requests,
    // with as many more that stand in no list (in term, rejected, approved
    // without a validity, expired certificates, finished works).
    static QVector<ExpectedTermRow> fill(Program& program, const QDate& today);
};
