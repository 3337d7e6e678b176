#pragma once
// A data folder of a few requests written for a search test: each request
// with the texts the test names, in whichever of the four tables holds them.
#include "support/Sandbox.h"

#include <QDate>
#include <QMap>
#include <QString>

struct SearchRequest {
    qint64 id = 0;
    QDate date;
    // Column (CERERI, AUT or URB) or regime kind to its text.
    QMap<QString, QString> texts;
};

class SearchFolder {
public:
    SearchFolder();
    void add(const SearchRequest& r);
    QString folder() const;
    Program& program() { return box_.program(); }

private:
    Sandbox box_;
};
