#pragma once

#include "common/lineformat.h"

#include <QStringView>

#include <array>
#include <string>

namespace orvessa {

// The twelve frame fields of the send window, by index.
constexpr int kFieldCount = 12;
constexpr int kIdField = 0;
constexpr int kModeField = 1;
constexpr int kRtrField = 2;
constexpr int kDlcField = 3;
constexpr int kFirstDataField = 4;
constexpr int kDataFieldCount = kMaxDlc;

using FieldTexts = std::array<std::string, kFieldCount>;

// A box's text as the bytes that go on the wire: each character becomes its
// Latin-1 byte; a character without one becomes '?'.
std::string toWireBytes(QStringView text);

} // namespace orvessa
