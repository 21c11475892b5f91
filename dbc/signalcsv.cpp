/*
 * Turns captured frames into CSV text, appended to the caller's string. appendRows looks up the
 * frame's message, decodes its data and writes a row for each reading that is present; the columns
 * go through appendSeconds, appendCsvField and appendValue. The decoder and the readings buffer
 * are reused from call to call, so one writer cannot serve two calls at once.
 */
#include "dbc/signalcsv.h"

#include <algorithm>
#include <charconv>

namespace orvessa {

void appendSeconds(std::string &out, int64_t timeUs)
{
    if (timeUs < 0)
        out += '-';
    // Negating as unsigned also works for the lowest int64_t, whose magnitude int64_t cannot hold.
    // The sign is written apart because the whole part may be 0: -5 gives "-0.000005".
    const uint64_t magnitude = timeUs < 0 ? 0 - uint64_t(timeUs) : uint64_t(timeUs);
    char digits[32];
    const auto whole = std::to_chars(digits, digits + sizeof digits, magnitude / 1'000'000).ptr;
    out.append(digits, whole);
    char fraction[7];
    uint64_t micros = magnitude % 1'000'000;
    for (int i = 5; i >= 0; --i, micros /= 10)
        fraction[i + 1] = char('0' + micros % 10);
    fraction[0] = '.';
    out.append(fraction, sizeof fraction);
}

void appendValue(std::string &out, const DbcSignal &signal, const SignalReading &reading)
{
    char text[64];
    char *end = text;
    // A double is exact for whole numbers only up to 2^53, so an unscaled integer skips it. An
    // unsigned 64-bit signal with all bits set gives 18446744073709551615, not -1.
    if (signal.type == ValueType::Integer && signal.factor == 1 && signal.offset == 0)
        end = signal.isSigned ? std::to_chars(text, text + sizeof text, reading.raw).ptr
                              : std::to_chars(text, text + sizeof text, uint64_t(reading.raw)).ptr;
    else
        end = std::to_chars(text, text + sizeof text, reading.value).ptr;
    out.append(text, end);
}

void appendCsvField(std::string &out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

size_t SignalCsvWriter::appendRows(const SignalFrame &frame, std::string &out)
{
    if (frame.remote)
        return 0;
    const DbcMessage *message = m_database.find(frame.id, frame.extended);
    if (!message)
        return 0;
    // The clamp turns a dlc of 9 into the 8 bytes that data holds.
    m_decoder.decode(*message, frame.data.data(), size_t(std::clamp(frame.dlc, 0, 8)), m_readings);

    // What every row of the frame starts with, made once.
    std::string lead;
    appendSeconds(lead, frame.timeUs);
    lead += frame.sent ? ",Tx," : ",Rx,";
    lead += messageIdText(frame.id);
    lead += ',';
    appendCsvField(lead, message->name);
    lead += ',';

    size_t rows = 0;
    for (const SignalReading &reading : m_readings) {
        if (!reading.present)
            continue;
        const DbcSignal &signal = message->signalList[reading.signal];
        out += lead;
        appendCsvField(out, signal.name);
        out += ',';
        appendValue(out, signal, reading);
        out += ',';
        appendCsvField(out, signal.unit);
        out += "\r\n";
        ++rows;
    }
    return rows;
}

} // namespace orvessa
