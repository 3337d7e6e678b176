// Where one request stands on a given day: late, due, its document expiring,
// its works not started or past their duration.
#include "terms/TermRule.h"

#include <gtest/gtest.h>

using namespace terms;

namespace {

// The rule is given the type and the status as text, so these spellings have to match the ones it
// compares with; a type it does not know has no term at all.
const QString CU = QStringLiteral("Certificat de urbanism");
const QString AC = QStringLiteral("Autorizatie de construire");
const QString AD = QStringLiteral("Autorizatie de desfiintare");
const QString inLucru = QStringLiteral("in lucru");
const QString aprobata = QStringLiteral("aprobata");

// A request still being worked on, with nothing but its filing date: only the term for issuing can
// apply to it. Tests that need another status change statut on the result.
RequestDates pending(const QString& tip, const QDate& datacere)
{
    RequestDates r;
    r.tipcere = tip;
    r.statut = inLucru;
    r.datacere = datacere;
    return r;
}

// An approved certificate. valab is in months, counted from datacert: 20 June 2025 with 12 expires
// on 20 June 2026. datacere stays unset, so no issuing term can mix in.
RequestDates certificate(const QDate& datacert, double valab)
{
    RequestDates r;
    r.tipcere = CU;
    r.statut = aprobata;
    r.datacert = datacert;
    r.valab = valab;
    return r;
}

// An approved construction permit. The defaults describe works neither started nor accepted. A
// nonzero ilnr marks them as started, ildata and durata (in months) give their end, and a nonzero
// pvrnr marks them as accepted, which ends the tracking.
RequestDates permit(const QDate& dataaut, double valab, double ilnr = 0, const QDate& ildata = {}, double durata = 0,
                    double pvrnr = 0)
{
    RequestDates r;
    r.tipcere = AC;
    r.statut = aprobata;
    r.dataaut = dataaut;
    r.valab = valab;
    r.ilnr = ilnr;
    r.ildata = ildata;
    r.durata = durata;
    r.pvrnr = pvrnr;
    return r;
}

// One expected line of a standing. daysLeft is negative once the term has passed, and extensionBy
// keeps its invalid default except for Expiring rows, the only ones that carry such a date.
struct Expected {
    TermList list;
    QDate term;
    qint64 daysLeft;
    QDate extensionBy = {};
};

} // namespace

TEST(TermRule, StandingOfARequest)
{
    // Both settings keep the default day counts, 15 for a certificate and 30 for a permit, so the
    // rows differ only in how the days are counted.
    TermSettings calendar;
    TermSettings working;
    working.workingDays = true;
    const QDate today(2026, 6, 15); // a Monday

    // These are filed in January, far past any term by mid June, so nothing but the status or the
    // type can keep them off the Late list.
    RequestDates rejected = pending(AC, QDate(2026, 1, 5));
    rejected.statut = QStringLiteral("respinsa");
    RequestDates approvedLate = pending(CU, QDate(2026, 1, 5));
    approvedLate.statut = aprobata;
    RequestDates otherType = pending(QStringLiteral("Altceva"), QDate(2026, 1, 5));
    // Its dates alone would put it 5 days from expiry; the status has to keep it out.
    RequestDates cuInLucru = certificate(QDate(2025, 6, 20), 12);
    cuInLucru.statut = inLucru;
    RequestDates demolition = permit(QDate(2024, 6, 1), 24);
    demolition.tipcere = AD;

    struct Case {
        const char* why;
        RequestDates request;
        TermSettings settings;
        std::vector<Expected> expected;
    };
    // An empty list means the request appears nowhere. An expiring act carries a second date, 15
    // days before its expiry: 20 June gives 5 June, which may already be past. A month that lacks
    // the starting day ends on its last one, so 31 August plus 10 months is 30 June. Past its
    // validity, a certificate leaves the lists, while a permit without started works moves to
    // NotStarted.
    const Case cases[] = {
        {"CU in its term, not yet due", pending(CU, QDate(2026, 6, 10)), calendar, {}},
        {"CU due on its last day", pending(CU, QDate(2026, 5, 31)), calendar, {{TermList::Due, QDate(2026, 6, 15), 0}}},
        {"CU due in 3 days", pending(CU, QDate(2026, 6, 3)), calendar, {{TermList::Due, QDate(2026, 6, 18), 3}}},
        {"CU late by a day", pending(CU, QDate(2026, 5, 30)), calendar, {{TermList::Late, QDate(2026, 6, 14), -1}}},
        {"AC 30 days across a month end",
         pending(AC, QDate(2026, 5, 17)),
         calendar,
         {{TermList::Due, QDate(2026, 6, 16), 1}}},
        {"AD counts as AC", pending(AD, QDate(2026, 5, 1)), calendar, {{TermList::Late, QDate(2026, 5, 31), -15}}},
        // 15 working days from Wed 27 May 2026: Pentecost Monday 1 June is skipped.
        {"CU in working days across Pentecost",
         pending(CU, QDate(2026, 5, 27)),
         working,
         {{TermList::Due, QDate(2026, 6, 18), 3}}},
        {"the same CU in calendar days is late",
         pending(CU, QDate(2026, 5, 27)),
         calendar,
         {{TermList::Late, QDate(2026, 6, 11), -4}}},
        {"rejected: no term", rejected, calendar, {}},
        {"approved: no term", approvedLate, calendar, {}},
        {"another type: no term", otherType, calendar, {}},
        {"no DATACERE", pending(CU, QDate()), calendar, {}},
        {"DATACERE before 1900 is no date", pending(CU, QDate(1026, 6, 1)), calendar, {}},

        {"CU expires in 5 days, extension already late",
         certificate(QDate(2025, 6, 20), 12),
         calendar,
         {{TermList::Expiring, QDate(2026, 6, 20), 5, QDate(2026, 6, 5)}}},
        {"CU of 31 August, 10 months: last day of June",
         certificate(QDate(2025, 8, 31), 10),
         calendar,
         {{TermList::Expiring, QDate(2026, 6, 30), 15, QDate(2026, 6, 15)}}},
        {"CU of 29 February, 28 months: 29 June",
         certificate(QDate(2024, 2, 29), 28),
         calendar,
         {{TermList::Expiring, QDate(2026, 6, 29), 14, QDate(2026, 6, 14)}}},
        {"CU expiring in 31 days: not yet", certificate(QDate(2025, 7, 16), 12), calendar, {}},
        {"CU expired: nothing to do", certificate(QDate(2025, 6, 1), 12), calendar, {}},
        {"CU VALAB 0: no validity", certificate(QDate(2025, 6, 20), 0), calendar, {}},
        {"CU VALAB negative: no validity", certificate(QDate(2025, 6, 20), -12), calendar, {}},
        {"CU without DATACERT never expires", certificate(QDate(), 12), calendar, {}},
        {"CU still in lucru has no document", cuInLucru, calendar, {}},

        {"AC not started, expires in 10 days",
         permit(QDate(2024, 6, 25), 24),
         calendar,
         {{TermList::Expiring, QDate(2026, 6, 25), 10, QDate(2026, 6, 10)}}},
        {"AC not started past its validity",
         permit(QDate(2024, 6, 1), 24),
         calendar,
         {{TermList::NotStarted, QDate(2026, 6, 1), -14}}},
        {"AD not started past its validity", demolition, calendar, {{TermList::NotStarted, QDate(2026, 6, 1), -14}}},
        {"AC started: validity no longer runs", permit(QDate(2024, 6, 1), 24, 7, QDate(2024, 9, 1), 36), calendar, {}},
        {"AC works past their duration",
         permit(QDate(2023, 1, 1), 12, 7, QDate(2023, 5, 10), 36),
         calendar,
         {{TermList::WorksLate, QDate(2026, 5, 10), -36}}},
        {"AC works accepted", permit(QDate(2023, 1, 1), 12, 7, QDate(2023, 5, 10), 36, 3), calendar, {}},
        {"AC works without DURATA", permit(QDate(2023, 1, 1), 12, 7, QDate(2023, 5, 10), 0), calendar, {}},
        {"AC started without ILDATA", permit(QDate(2023, 1, 1), 12, 7, QDate(), 36), calendar, {}},
        {"AC VALAB blank", permit(QDate(2024, 6, 1), 0), calendar, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Standing s = standing(c.request, c.settings, today);
        // The sizes must agree before the loop indexes expected. The assertion ends the whole
        // test, so the cases after a mismatch are not run.
        ASSERT_EQ(size_t(s.count), c.expected.size());
        for (int i = 0; i < s.count; ++i) {
            EXPECT_EQ(s.entries[i].list, c.expected[size_t(i)].list);
            EXPECT_EQ(s.entries[i].term, c.expected[size_t(i)].term);
            EXPECT_EQ(s.entries[i].daysLeft, c.expected[size_t(i)].daysLeft);
            EXPECT_EQ(s.entries[i].extensionBy, c.expected[size_t(i)].extensionBy);
        }
    }
}

TEST(TermRule, StartedWorksAreNeverNotStarted)
{
    // Long past its validity to start, but started: only its works are late.
    RequestDates r = permit(QDate(2020, 1, 1), 12, 5, QDate(2020, 3, 1), 12);
    // The validity ended on 1 January 2021 and the works, 12 months from 1 March 2020, on 1 March
    // 2021. Both are past, yet a single entry may come back.
    const Standing s = standing(r, TermSettings{}, QDate(2026, 6, 15));
    ASSERT_EQ(s.count, 1);
    EXPECT_EQ(s.entries[0].list, TermList::WorksLate);
    EXPECT_EQ(s.entries[0].term, QDate(2021, 3, 1));
    EXPECT_EQ(standing(r, TermSettings{}, QDate()).count, 0) << "no today, no lists";
}

// The registry's filter of late requests asks one cut-off day per kind
// instead of the rule per row: on every day tried, the requests filed before
// it are exactly those the rule calls late, across Easter, 1 December and
// the turn of the year, on calendar and on working days.
TEST(TermRule, TheLateCutOffSplitsTheFilingDaysAsTheRuleDoes)
{
    TermSettings working;
    working.workingDays = true;
    // Terms longer than the defaults push the cut-off further back, across more holidays.
    TermSettings longTerms;
    longTerms.certificateDays = 60;
    longTerms.permitDays = 90;
    longTerms.workingDays = true;
    // Mostly days right after a run of holidays, where a cut-off is easily a day off: 14 April
    // follows Easter Monday, 2 June Pentecost Monday, 2 December two holidays. 1 March 2028
    // follows a leap day, 13 June 2026 is a Saturday, and 10 January 1900 lies at the very start
    // of the calendar.
    const QDate todays[] = {QDate(2026, 4, 14), QDate(2026, 4, 20), QDate(2026, 6, 2),  QDate(2026, 12, 2),
                            QDate(2027, 1, 8),  QDate(2028, 3, 1),  QDate(1900, 1, 10), QDate(2026, 6, 13)};
    for (const TermSettings& settings : {TermSettings{}, working, longTerms})
        for (const QString& tip : {CU, AC, AD})
            for (const QDate& today : todays) {
                SCOPED_TRACE(QStringLiteral("%1 on %2, working days %3")
                                 .arg(tip, today.toString(Qt::ISODate))
                                 .arg(settings.workingDays)
                                 .toStdString());
                // The cut-off is exclusive: a request filed on that day is still in its term. With
                // 15 calendar days and 15 June 2026 as today it would be 31 May, as a filing on 30
                // May is one day late and one on 31 May is on its last day.
                const QDate cutOff = lateIfFiledBefore(requestKind(tip), settings, today);
                ASSERT_TRUE(cutOff.isValid());
                // 200 days reach back past the longest term here, 90 working days, so both sides
                // of the cut-off are tried. The start is held at 1 January 1900 because an earlier
                // filing date counts as no date and would have no term to compare.
                for (QDate filed = std::max(QDate(1900, 1, 1), today.addDays(-200)); filed <= today.addDays(3);
                     filed = filed.addDays(1)) {
                    const RequestDates r = pending(tip, filed);
                    const auto days = daysToIssueTerm(r, settings, today);
                    ASSERT_TRUE(days.has_value());
                    EXPECT_EQ(*days < 0, filed < cutOff) << filed.toString(Qt::ISODate).toStdString();
                    const Standing s = standing(r, settings, today);
                    // The list has to be checked as well as the count, since a request on time may
                    // still be listed as Due.
                    EXPECT_EQ(s.count > 0 && s.entries[0].list == TermList::Late, filed < cutOff);
                }
            }
    // A kind without a term, or a missing today, gives an invalid date, which a caller must not
    // use as a bound.
    EXPECT_FALSE(lateIfFiledBefore(RequestKind::Other, TermSettings{}, QDate(2026, 6, 15)).isValid());
    EXPECT_FALSE(lateIfFiledBefore(RequestKind::Certificate, TermSettings{}, QDate()).isValid());
}

// Unlike standing(), this gives the distance however far off the term is: the request filed on 10
// June has 10 days left and is on no list. No value means that no term runs, which differs from 0,
// the last day.
TEST(TermRule, DaysToTheIssueTerm)
{
    const QDate today(2026, 6, 15);
    RequestDates approved = pending(CU, QDate(2026, 6, 1));
    approved.statut = aprobata;
    struct Case {
        const char* why;
        RequestDates request;
        std::optional<qint64> days;
    };
    const Case cases[] = {
        {"in term", pending(CU, QDate(2026, 6, 10)), 10},
        {"its last day", pending(CU, QDate(2026, 5, 31)), 0},
        {"over", pending(AC, QDate(2026, 4, 1)), -45},
        {"not in lucru", approved, std::nullopt},
        {"no DATACERE", pending(AC, QDate()), std::nullopt},
        {"another type", pending(QStringLiteral("Altceva"), QDate(2026, 6, 1)), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daysToIssueTerm(c.request, TermSettings{}, today), c.days) << c.why;
    EXPECT_EQ(daysToIssueTerm(pending(CU, QDate(2026, 6, 1)), TermSettings{}, QDate()), std::nullopt);
}
