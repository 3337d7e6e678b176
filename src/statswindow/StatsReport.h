#pragma once
#include "stats/OfficeFigures.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;

// The office's figures as a printed report: on the first page the title
// with the town hall and the period and the five charts, then the tables of
// figures, each page signed with the date and the user. The same pages go
// to a PDF, a printer or (the first) a PNG.
class StatsReport {
public:
    struct Heading {
        QString townHall; // "Primaria Sebes, judetul Alba"
        QString user;
        QDateTime madeAt;
    };

    StatsReport(const stats::OfficeFigures& figures, Heading heading);

    // An A4 PDF of the pages.
    QByteArray pdf() const;
    // The first page as a PNG image, A4 at 150 dots per inch.
    QByteArray png() const;
    // Every page onto `device` (a printer), one after the other.
    void paint(QPagedPaintDevice& device) const;

    // "Primaria Sebes, judetul Alba".
    static QString townHallLine(const QString& primaria, const QString& county);

    QString title() const;
    QString periodLine() const;

private:
    // The pages laid out 1000 units wide on a device `deviceWidth` pixels
    // wide and `deviceHeight` high; `newPage` turns to the next one.
    void paintPages(QPainter& painter, int deviceWidth, int deviceHeight, const std::function<void()>& newPage,
                    bool firstOnly) const;
    void paintCharts(QPainter& painter, double top, double bottom) const;

    const stats::OfficeFigures& figures_;
    Heading heading_;
};
