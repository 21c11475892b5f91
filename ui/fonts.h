#pragma once

#include <QFont>

namespace orvessa {

// The font families the windows are laid out with.
enum class LayoutFamily { SansSerif, Arial, TraditionalChinese };

// Maps the layout families onto fonts this system has. Call once, before
// any window is built.
void installFontSubstitutions();

// A font of a layout family with every attribute set, so that it never
// inherits weight or style from the container it sits in.
QFont layoutFont(LayoutFamily family, qreal points, bool bold = false);

} // namespace orvessa
