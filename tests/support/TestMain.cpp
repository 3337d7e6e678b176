// One QApplication for every test binary, offscreen, so form tests and plain
// tests share a runner.
#include "support/PgServer.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Where the tests find the sources (fixtures) and the built programs.
    if (qEnvironmentVariableIsEmpty("PRM_SOURCE_DIR"))
        qputenv("PRM_SOURCE_DIR", PRM_BUILT_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("PRM_BINARY_DIR"))
        qputenv("PRM_BINARY_DIR", PRM_BUILT_BINARY_DIR);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A server a test started is stopped once the tests end, passed or not.
    struct StopServer : ::testing::Environment {
        void TearDown() override { PgServer::stopShared(); }
    };
    ::testing::AddGlobalTestEnvironment(new StopServer);
    return RUN_ALL_TESTS();
}
