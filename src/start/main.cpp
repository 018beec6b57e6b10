#include "start/dralto.h"

#include <QApplication>
#include <clocale>
#include <csignal>

int main(int argc, char *argv[])
{
    // Under a file-size limit (`ulimit -f`) a write beyond it then fails with "File too large",
    // which the measurement and configuration writers report and retry as they do a full disk;
    // by default its signal would end the program and lose every reading not yet written.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    // Qt adopts the user's locale for the C library; numbers always use "." here.
    std::setlocale(LC_NUMERIC, "C");
    return RunDralto(QCoreApplication::arguments().mid(1));
}
