/*
 * Reads one line, without its closing carriage return, using nothing of the simulator's own
 * parser, so a test can hold the output of the formatter against a second, separate reading of the
 * format.
 */
#pragma once

#include <QString>

#include <string>

// Checks a line position by position against the converter's frame format
// as the program reads it; returns what is wrong, or an empty text.
inline QString receivedFormatProblem(const std::string &line)
{
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
    if (line.empty())
        return QStringLiteral("empty line");
    const char letter = line[0];
    if (letter != 't' && letter != 'T' && letter != 'e' && letter != 'E')
        return QStringLiteral("no frame letter");
    const size_t idDigits = (letter == 'e' || letter == 'E') ? 8 : 3;
    // The shortest lines are 5 characters for a standard and 10 for an extended frame. Checking
    // this first keeps the indexing below within the string and the subtraction in the length
    // message from wrapping.
    if (line.size() < 1 + idDigits + 1)
        return QStringLiteral("too short for identifier and DLC");
    for (size_t i = 1; i <= idDigits; ++i) {
        if (!isHex(line[i]))
            return QStringLiteral("identifier digit %1 is no hex digit").arg(i);
    }
    const char dlc = line[1 + idDigits];
    if (dlc < '0' || dlc > '8')
        return QStringLiteral("DLC is no digit 0-8");
    const bool remote = letter == 'T' || letter == 'E';
    // A remote frame states a length but sends no bytes: "T7FF8" is complete, while a 't' line
    // with DLC 3 needs 6 more digits.
    const size_t dataDigits = remote ? 0 : 2 * size_t(dlc - '0');
    if (line.size() != 2 + idDigits + dataDigits)
        return QStringLiteral("%1 characters after the DLC, expected %2").arg(line.size() - 2 - idDigits).arg(dataDigits);
    for (size_t i = 2 + idDigits; i < line.size(); ++i) {
        if (!isHex(line[i]))
            return QStringLiteral("data digit at %1 is no hex digit").arg(i + 1);
    }
    return {};
}
