#pragma once
// Fake ports: they record what the program asked and answer from a script.
#include "platform/os/ClockPort.h"
#include "platform/os/PickerPort.h"
#include "platform/os/ShellPort.h"
#include "platform/os/MessagePort.h"

#include <QList>
#include <QPointer>
#include <QQueue>
#include <QWidget>

struct RecordedMessage {
    QString title, text;
    int kind = 0, buttons = 0, result = 0;
};

struct RecordedBalloon {
    QString text;
    QString controlName;
};

class FakeMessages : public MessagePort {
public:
    // Answers given in order; when the script runs out every question gets
    // `defaultAnswer` (OK-only dialogs give 1, others 2 unless scripted).
    QQueue<int> answers;
    int defaultAnswer = -1;
    QList<RecordedMessage> messages;
    QList<RecordedBalloon> balloons;

    int mesaj(const QString& title, const QString& text, int kind, int buttons) override;
    void warningBalloon(const QString& text, QWidget* control) override;
    void showError(const QString& message) override { errors << message; }
    QStringList errors;   // what the general error report showed

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QString lastBalloon() const { return balloons.isEmpty() ? QString() : balloons.last().text; }
};

class FakeShell : public os::ShellPort {
public:
    struct Start { QString program; QStringList arguments; QString workingFolder; };
    QStringList opened;
    QList<Start> started;
    bool succeed = true;
    bool openDocument(const QString& path) override { opened << path; return succeed; }
    bool startProgram(const QString& program, const QStringList& arguments, const QString& folder) override
    {
        started.append({program, arguments, folder});
        return succeed;
    }
    // The programs run with runProgram, also in `started`, each with the call
    // that tells it has ended (the test makes it end).
    QList<std::function<void(bool)>> finishers;
    bool runProgram(const QString& program, const QStringList& arguments, const QString& folder,
                    std::function<void(bool)> finished) override
    {
        started.append({program, arguments, folder});
        if (succeed)
            finishers.append(std::move(finished));
        return succeed;
    }
    QStringList running;   // titles of the programs that answer as running
    bool isRunning(const QString& title) override { return running.contains(title); }
};

class FakePickers : public os::PickerPort {
public:
    QQueue<QString> answers;   // empty text = cancelled
    QStringList titles;
    QStringList starts;   // the folder or proposed file each chooser opened on
    QString next(const QString& title, const QString& start)
    {
        titles << title;
        starts << start;
        return answers.isEmpty() ? QString() : answers.dequeue();
    }
    QString chooseFolder(QWidget*, const QString& t, const QString& s) override { return next(t, s); }
    QString chooseOpenFile(QWidget*, const QString& t, const QString&, const QString& s) override { return next(t, s); }
    QString chooseSaveFile(QWidget*, const QString& t, const QString&, const QString& s) override { return next(t, s); }
};

class FakeClock : public os::ClockPort {
public:
    QDateTime at = QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0));
    QDate today() const override { return at.date(); }
    QDateTime now() const override { return at; }
};
