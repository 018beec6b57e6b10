#include "start/dralto.h"

#include <QApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Qt adopts the user's locale for the C library; numbers always use "." here.
    std::setlocale(LC_NUMERIC, "C");
    return RunDralto(QCoreApplication::arguments().mid(1));
}
