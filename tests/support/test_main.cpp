// Test entry: every test program gets a QApplication (offscreen in CI) and a private HOME and
// XDG folders, so no test ever reads or writes the real user's configuration or documents.
#include <QApplication>
#include <clocale>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (home.isValid()) {
        QDir(home.path()).mkpath("config");
        QDir(home.path()).mkpath("Documents");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt adopts the user's locale for the C library; numbers always use "." here.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
