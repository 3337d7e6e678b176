#pragma once
// A data folder with a handful of requests and the registry window over it,
// for the form tests of the registry.
#include "admin/TownHall.h"
#include "registry/NumberSearchDialog.h"
#include "registry/RegistryWindow.h"
#include "support/Sandbox.h"

namespace widgets { class BandedGrid; }

#include <QDate>
#include <QStringList>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

struct RequestRow {
    qint64 id = 0;
    qint64 number = 0;
    QDate date;
    QString type = QStringLiteral("Certificat de urbanism");
    QString applicant;
    QString street;
    QString landRegister;
    QString user;
    QString phone;
    QString file;
};

// One permit or certificate of a request (AUT or URB row).
struct ActRow {
    qint64 id = 0;
    QString number;   // NRAUT text, or NRCERT as digits; empty: left blank
    QDate date;
};

class RegistryTest : public ::testing::Test {
public:
    Sandbox s;
    admin::TownHall townHall{s.program()};
    NumberSearchDialog numberSearch{s.program()};
    RegistryWindow registry{s.program(), townHall};

    void SetUp() override;

    void addRequests(const QList<RequestRow>& rows);
    void addPermits(const QList<ActRow>& rows);
    void addCertificates(const QList<ActRow>& rows);
    void addUser(const QString& name);
    void setScansFolder(const QString& folder);

    // Opens the registry, runs `body` inside it and closes it.
    void inRegistry(const std::function<void()>& body);
    // Runs `act` on the dialog named `objectName` once it is shown modally.
    static void whenShown(const QString& objectName, const std::function<void(QWidget*)>& act);

    template <class T> T* control(const char* name) const
    {
        T* c = registry.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Types into an editable filter box as a clerk would.
    void type(const char* box, const QString& text);
    // Chooses item `text` of a fixed list.
    void choose(const char* box, const QString& text);
    // The applicant column of every row of the grid, in order.
    QStringList listed() const;
    widgets::BandedGrid* grid() const;
    QString cell(int row, int column) const;
    // The grid column under this title.
    int column(const QString& title) const;
    // A click on a row of the grid.
    void clickRow(int row);
    qint64 currentId() const { return registry.currentRequestId(); }
    QString fisierOf(qint64 id);
};
