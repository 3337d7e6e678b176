#pragma once
// A data folder for the status page's tests: the tables the program creates,
// a few requests of each kind and state, the office's key, and as many
// generated requests more as a test asks for.
#include "support/Sandbox.h"

#include <QDate>
#include <QString>
#include <QVector>

struct StatusRow {
    qint64 id;
    qint64 number;
    QDate datacere;
    QString tipcere;
    QString statut;
    QString documentNumber; // NRCERT or NRAUT; empty: none
    QDate documentDate;
};

struct StatusFolder {
    // The requests of `rows()`, then `more` generated ones (ids from 1000,
    // numbers from 5000, in 2025), in the sandbox's data folder.
    explicit StatusFolder(Sandbox& box, int more = 0);

    static const QVector<StatusRow>& rows();
    QString data() const;
    QString keyFile() const;
    // The code of a request under the folder's key.
    QString codeOf(qint64 id) const;

    Sandbox& box;
};
