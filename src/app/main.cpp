#include "app/dralto.h"

#include <QApplication>

// Gives RunDralto the arguments after the program name.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return RunDralto(QCoreApplication::arguments().mid(1));
}
