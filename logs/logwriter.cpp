#include "logs/logwriter.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace orvessa {

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";

void appendHex(std::string &out, uint32_t value, int width)
{
    char digits[8];
    int n = 0;
    do {
        digits[n++] = kUpperDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 || n < width);
    while (n > 0)
        out += digits[--n];
}

void appendByte(std::string &out, uint8_t byte)
{
    out += kUpperDigits[byte >> 4];
    out += kUpperDigits[byte & 0xF];
}

void appendUnsigned(std::string &out, uint64_t value)
{
    char text[20];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, size_t(end - text));
}

// Seconds and six decimals, written without forming a string.
void appendSeconds(std::string &out, int64_t micros)
{
    uint64_t magnitude = uint64_t(micros);
    if (micros < 0) {
        out += '-';
        magnitude = uint64_t(0) - magnitude;
    }
    appendUnsigned(out, magnitude / 1'000'000);
    out += '.';
    uint32_t fraction = uint32_t(magnitude % 1'000'000);
    char digits[6];
    for (int i = 5; i >= 0; --i, fraction /= 10)
        digits[i] = char('0' + fraction % 10);
    out.append(digits, 6);
}

int dlcOf(const FrameRecord &frame) { return frame.dlc > kMaxDlc ? kMaxDlc : frame.dlc; }

// Seconds since the epoch, rounded down, for the calendar functions.
std::time_t wholeSeconds(int64_t micros)
{
    return std::time_t(micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000));
}

} // namespace

std::string ascDateLine(int64_t timeUs)
{
    static constexpr const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = wholeSeconds(timeUs);
    const int millis = int((timeUs - int64_t(seconds) * 1'000'000) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "date %s %s %d %02d:%02d:%02d.%03d %d", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                  local.tm_year + 1900);
    return text;
}

void LogWriter::startFile(std::string &out)
{
    m_ascOrigin.reset();
    if (m_rows) {
        out.append(m_rows->header());
        return;
    }
    if (m_format == LogFormat::Csv) {
        out.append(kCsvHeader);
        out += "\r\n";
    }
}

void LogWriter::writeFrame(const FrameRecord &frame, std::string &out)
{
    if (m_rows)
        return m_rows->append(frame, out);
    switch (m_format) {
    case LogFormat::Candump: writeCandump(frame, out); break;
    case LogFormat::Asc: writeAsc(frame, out); break;
    case LogFormat::Csv: writeCsv(frame, out); break;
    case LogFormat::Lines: {
        std::array<char, kLongestFrameLine> line;
        writeLine(writeFrameLine(frame, line), {}, out);
        break;
    }
    }
}

void LogWriter::writeLine(std::string_view line, std::string_view stamp, std::string &out)
{
    out += '"';
    out.append(line);
    if (!stamp.empty()) {
        out.append("   ");
        out.append(stamp);
    }
    out.append("\"\r\n");
}

void LogWriter::writeCandump(const FrameRecord &frame, std::string &out)
{
    out += '(';
    appendSeconds(out, frame.timeUs);
    out += ") ";
    out.append(kInterface);
    out += ' ';
    appendHex(out, frame.id, frame.extended ? 8 : 3);
    out += '#';
    const int dlc = dlcOf(frame);
    if (frame.remote) {
        out += 'R';
        if (dlc != 0)
            out += char('0' + dlc);
    } else {
        for (int i = 0; i < dlc; ++i)
            appendByte(out, frame.data[size_t(i)]);
    }
    out.append(frame.dir == Direction::Rx ? " R\n" : " T\n");
}

void LogWriter::writeAsc(const FrameRecord &frame, std::string &out)
{
    if (!m_ascOrigin) {
        m_ascOrigin = frame.timeUs;
        out.append(ascDateLine(frame.timeUs));
        out.append("\nbase hex  timestamps absolute\nno internal events logged\n");
    }
    appendSeconds(out, frame.timeUs - *m_ascOrigin);
    out.append(" 1  ");
    appendHex(out, frame.id, 1);
    if (frame.extended)
        out += 'x';
    out.append(frame.dir == Direction::Rx ? "  Rx   " : "  Tx   ");
    const int dlc = dlcOf(frame);
    out += frame.remote ? 'r' : 'd';
    out += ' ';
    out += char('0' + dlc);
    if (!frame.remote) {
        for (int i = 0; i < dlc; ++i) {
            out += ' ';
            appendByte(out, frame.data[size_t(i)]);
        }
    }
    out += '\n';
}

void LogWriter::writeCsv(const FrameRecord &frame, std::string &out)
{
    appendSeconds(out, frame.timeUs);
    out.append(frame.dir == Direction::Rx ? ",Rx,0x" : ",Tx,0x");
    appendHex(out, frame.id, 1);
    out += frame.extended ? ",1" : ",0";
    out += frame.remote ? ",1," : ",0,";
    const int dlc = dlcOf(frame);
    out += char('0' + dlc);
    for (int i = 0; i < kMaxDlc; ++i) {
        out += ',';
        if (i < dlc && !frame.remote)
            appendByte(out, frame.data[size_t(i)]);
    }
    out += "\r\n";
}

} // namespace orvessa
