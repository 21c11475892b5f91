#pragma once

#include "transmit/framefields.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// Texts of k zeros for k from 0 to 8, put in front of a text to fill it to a
// width; filled when the window loads.
class ZeroPad {
public:
    void fill();
    // text filled to width; a text already that long (or longer) is returned as it is.
    std::string apply(std::string_view text, size_t width) const;

private:
    std::array<std::string, 10> m_entries;
};

// A typed character as a field lets it through: the same code, a to f
// turned into A to F, or 0 when the field refuses it (the caller beeps).
char32_t filterKey(int index, char32_t code);

// What a field makes of the text of one key press.
struct TypedText {
    QString text; // the characters let through, in order
    bool refused = false; // some character was dropped: beep
};
TypedText filterTyped(int index, const QString &typed);

// What leaving a field changes: a new text for one field and, when the Mode
// field is left, the MaxLength of the identifier field.
struct LeaveChange {
    int field = -1;
    std::optional<std::string> text;
    std::optional<int> idMaxLength;
};
LeaveChange normaliseOnLeave(int index, const FieldTexts &fields, const ZeroPad &zeroPad);

} // namespace orvessa
