// One QApplication for every test binary, offscreen, so form tests and plain
// tests share a runner.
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
    return RUN_ALL_TESTS();
}
