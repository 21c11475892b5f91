#pragma once

#include "dbc/dbcdatabase.h"
#include "dbc/signalcodec.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// A frame as the capture keeps it, for writing its signals.
struct SignalFrame {
    int64_t timeUs = 0; // absolute time, microseconds since the epoch
    bool sent = false;  // Tx: sent by this program; else received
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    int dlc = 0; // 9 stands for 8 bytes, as the converter's length digit allows
    std::array<uint8_t, 8> data {};
};

// Writes the decoded signals of frames as CSV (RFC 4180): one row per
// signal in force per frame, in the order of the frames and of each
// message's signals. A frame of no loaded message, a remote frame and a
// signal beyond the frame's data give no row.
class SignalCsvWriter {
public:
    explicit SignalCsvWriter(const DbcDatabase &database) : m_database(database) {}

    static constexpr std::string_view kHeader = "time,dir,id,message,signal,value,unit\r\n";

    // Appends the frame's rows; the number of rows.
    size_t appendRows(const SignalFrame &frame, std::string &out);

private:
    const DbcDatabase &m_database;
    SignalDecoder m_decoder;
    std::vector<SignalReading> m_readings;
};

// Seconds with six decimals: "1767123456.123456".
void appendSeconds(std::string &out, int64_t timeUs);
// The physical value with every digit it needs to read back as the same
// double, always with '.'; a signal that is its raw value gives the raw
// value's digits, all 64 bits of them.
void appendValue(std::string &out, const DbcSignal &signal, const SignalReading &reading);
// A CSV field, quoted where it holds a comma, a quote or a line end.
void appendCsvField(std::string &out, std::string_view field);

} // namespace orvessa
