/*
 * Builds a font of the given pixel size and weight, using the named family when it is installed
 * and otherwise the system's fixed-width font with a typewriter hint.
 */
#include "panel/monofont.h"

#include <QFontDatabase>

const QString LayoutMonoFamily = QStringLiteral("Lucida Console");

QFont MonoFont(const QString &family, int pixelSize, bool bold)
{
    QFont f;
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
        f.setFamily(family);
    } else {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::TypeWriter);
    }
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
