#include "ui/fonts.h"

namespace orvessa {

namespace {

QString familyName(LayoutFamily family)
{
    switch (family) {
    case LayoutFamily::SansSerif:
        return QStringLiteral("MS Sans Serif");
    case LayoutFamily::Arial:
        return QStringLiteral("Arial");
    case LayoutFamily::TraditionalChinese:
        return QStringLiteral("新細明體");
    }
    return {};
}

} // namespace

void installFontSubstitutions()
{
    QFont::insertSubstitution(familyName(LayoutFamily::SansSerif), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(familyName(LayoutFamily::Arial), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(familyName(LayoutFamily::TraditionalChinese), QStringLiteral("AR PL UMing TW"));
}

QFont layoutFont(LayoutFamily family, qreal points, bool bold)
{
    QFont font(familyName(family));
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace orvessa
