// The general error report runs in the program's own application object, so
// this test binary brings its own main.
#include "app/PrmApplication.h"
#include "support/Fakes.h"

#include <QTimer>
#include <new>
#include <gtest/gtest.h>

TEST(GeneralErrorReport, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn)
{
    auto* app = qobject_cast<PrmApplication*>(qApp);
    ASSERT_NE(app, nullptr);
    FakeMessages messages;
    app->setErrorReport(&messages);
    int handled = 0;
    QObject receiver;
    // Two events through the event loop: the first handler fails, the second still runs.
    QTimer::singleShot(0, &receiver, [&] {
        ++handled;
        throw std::runtime_error("Tabela Cereri.dbf nu poate fi deschisa.");
    });
    QTimer::singleShot(0, &receiver, [&] { ++handled; });
    QTimer::singleShot(50, app, &QCoreApplication::quit);
    app->exec();
    EXPECT_EQ(messages.errors, QStringList{"Tabela Cereri.dbf nu poate fi deschisa."});
    EXPECT_EQ(handled, 2);
    app->setErrorReport(nullptr);
}

// Running out of memory in a handler is reported in words, and the program goes on.
TEST(GeneralErrorReport, RunningOutOfMemoryIsShownAsAMessage)
{
    auto* app = qobject_cast<PrmApplication*>(qApp);
    ASSERT_NE(app, nullptr);
    FakeMessages messages;
    app->setErrorReport(&messages);
    QObject receiver;
    bool after = false;
    QTimer::singleShot(0, &receiver, [] { throw std::bad_alloc(); });
    QTimer::singleShot(0, &receiver, [&] { after = true; });
    QTimer::singleShot(50, app, &QCoreApplication::quit);
    app->exec();
    ASSERT_EQ(messages.errors.size(), 1);
    EXPECT_TRUE(messages.errors[0].startsWith("Memorie insuficienta")) << messages.errors[0].toStdString();
    EXPECT_TRUE(after);
    app->setErrorReport(nullptr);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PrmApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
