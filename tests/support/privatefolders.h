#pragma once
// A private HOME and XDG folders (configuration, documents, runtime) for a test or benchmark
// program, made before its QApplication: the program under test never reads or writes the real
// user's configuration or documents, and running copies find only each other on the per-user
// local socket in the runtime folder. The folders last as long as this object.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class PrivateUserFolders
{
public:
    PrivateUserFolders()
    {
        if (!home_.isValid())
            return;
        const QString home = home_.path();
        QDir(home).mkpath("config");
        QDir(home).mkpath("Documents");
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + "/config").toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", (home + "/Documents").toLocal8Bit());
        // Qt takes a runtime folder only when it is the owner's alone.
        QDir(home).mkpath("runtime");
        QFile::setPermissions(home + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toLocal8Bit());
    }
    PrivateUserFolders(const PrivateUserFolders &) = delete;
    PrivateUserFolders &operator=(const PrivateUserFolders &) = delete;

private:
    QTemporaryDir home_;
};
