#include "ui/fonts.h"

#include <QStringList>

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

// The faces were chosen by measuring every caption against its box at 96,
// 120 and 144 DPI. The layout's "MS Sans Serif" was a narrow face: with
// Arial's widths "Timestamps (sec)" and "Use CAN Message" do not fit, with
// the narrow cut of the same design everything does. The Traditional Chinese
// face draws Latin letters proportionally, where AR PL UMing's are all one
// width and too wide for "View All ID "; Carlito draws the Latin letters and
// AR PL UMing TW the Chinese characters Carlito lacks.
void installFontSubstitutions()
{
    QFont::insertSubstitutions(familyName(LayoutFamily::SansSerif),
                               {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitution(familyName(LayoutFamily::Arial), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitutions(familyName(LayoutFamily::TraditionalChinese),
                               {QStringLiteral("Carlito"), QStringLiteral("AR PL UMing TW")});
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
