/*
 * Builds monospace fonts: the named family when it is installed, otherwise the system's fixed
 * font, with the typewriter hint in both cases.
 */
#include "platform/monofont.h"

#include <QFontDatabase>

const QString LayoutMonoFamily = QStringLiteral("Lucida Console");

const QString &MonoFamilyOrLayout(const QString &configured)
{
    // An empty setting means the layout's family.
    return configured.isEmpty() ? LayoutMonoFamily : configured;
}

QFont MonoFont(const QString &family, int pixelSize, bool bold)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return WithMonoFamily(f, family);
}

QFont WithMonoFamily(const QFont &font, const QString &family)
{
    QFont f = font;
    // A family that the font database does not know falls back to the system's fixed font.
    if (!family.isEmpty() && QFontDatabase::hasFamily(family))
        f.setFamily(family);
    else
        f.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    f.setStyleHint(QFont::TypeWriter);
    return f;
}
