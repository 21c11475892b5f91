/*
 * Turns settings text such as "921600,N,8,1" into LineSettings and back. readLineSettings splits
 * at the commas, then checks the fields from left to right and stops at the first bad one, quoting
 * it in the failure. formatLineSettings writes a form that the reader accepts again.
 */
#include "serial/linesettings.h"

#include "common/blanks.h"

#include <cctype>
#include <optional>
#include <vector>

namespace orvessa {

namespace {

// Empty fields are kept, so the count shows a missing or extra comma: "9600,,8,1" gives four
// fields, "9600,N,8,1," gives five, and an empty text gives one. The views point into text and
// must not outlive it.
std::vector<std::string_view> fields(std::string_view text)
{
    std::vector<std::string_view> out;
    for (;;) {
        const size_t comma = text.find(',');
        out.push_back(trimBlanks(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return out;
        text.remove_prefix(comma + 1);
    }
}

std::optional<int32_t> readBaud(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so value cannot outgrow 64 bits however long the text is.
        // 2147483647 passes and 2147483648 is refused. Signs fail the digit test above, and
        // leading zeros do no harm.
        if (value > INT32_MAX)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return int32_t(value);
}

std::string quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

} // namespace

Result<LineSettings> readLineSettings(std::string_view text)
{
    const auto parts = fields(text);
    if (parts.size() != 4)
        return Failure{"expected four fields \"baud,parity,data bits,stop bits\", for example \"921600,N,8,1\""};

    LineSettings s;
    const auto baud = readBaud(parts[0]);
    if (!baud)
        return Failure{"the baud rate " + quoted(parts[0]) + " is not a whole number from 1 to 2147483647"};
    s.baud = *baud;

    const std::string_view parity = parts[1];
    // A field that is empty or longer than one letter becomes '\0', which the test below refuses.
    // The cast is needed because toupper is undefined for negative char values.
    const char p = parity.size() == 1 ? char(std::toupper(static_cast<unsigned char>(parity[0]))) : '\0';
    if (p != 'N' && p != 'E' && p != 'O' && p != 'M' && p != 'S')
        return Failure{"the parity " + quoted(parity) + " is not one of N, E, O, M, S"};
    s.parity = p;

    const std::string_view data = parts[2];
    if (data.size() != 1 || data[0] < '5' || data[0] > '8')
        return Failure{"the data bits " + quoted(data) + " are not 5, 6, 7 or 8"};
    s.dataBits = data[0] - '0';

    const std::string_view stop = parts[3];
    // Compared as text, so "1.0" and "2.0" are refused although they name the same numbers.
    if (stop == "1")
        s.stopBits = LineSettings::StopBits::One;
    else if (stop == "1.5")
        s.stopBits = LineSettings::StopBits::OneAndHalf;
    else if (stop == "2")
        s.stopBits = LineSettings::StopBits::Two;
    else
        return Failure{"the stop bits " + quoted(stop) + " are not 1, 1.5 or 2"};
    return s;
}

std::string_view stopBitsText(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::StopBits::One:
        return "1";
    case LineSettings::StopBits::OneAndHalf:
        return "1.5";
    case LineSettings::StopBits::Two:
        return "2";
    }
    // Reached only by a value outside the enumeration.
    return "1";
}

std::string formatLineSettings(const LineSettings &settings)
{
    std::string out = std::to_string(settings.baud);
    out += ',';
    out += settings.parity;
    out += ',';
    out += std::to_string(settings.dataBits);
    out += ',';
    out += stopBitsText(settings.stopBits);
    return out;
}

} // namespace orvessa
