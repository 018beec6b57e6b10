#pragma once
// Window pictures for a reviewer. They go to $JUX_SCREENSHOT_DIR when it is set, otherwise into
// the test program's private home (gone when the program ends); never into the build tree, which
// another run may be reading. Each picture is written whole and then put in place, so two runs
// writing the same name leave a whole picture.
#include <QDir>
#include <QSaveFile>
#include <QString>
#include <cstdio>

inline QString ScreenshotFolder()
{
    QString dir = qEnvironmentVariable("JUX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::homePath() + "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

// picture: a QImage or a QPixmap (a widget's grab()). Prints where it went.
template <class Picture>
bool SaveScreenshot(const Picture &picture, const QString &name)
{
    const QString file = ScreenshotFolder() + u'/' + name;
    QSaveFile out(file);
    const bool saved = out.open(QIODevice::WriteOnly) && picture.save(&out, "PNG") && out.commit();
    std::printf("picture: %s%s\n", qPrintable(file), saved ? "" : " (not saved)");
    return saved;
}
