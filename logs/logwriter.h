#pragma once

#include "logs/framerecord.h"
#include "logs/logformat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// The rows a frame gives in a format made elsewhere, as its decoded
// signals: written in a file's place of the format's own.
class FrameRows {
public:
    virtual ~FrameRows() = default;
    // The file's first line, with its line end.
    virtual std::string_view header() const = 0;
    virtual void append(const FrameRecord &frame, std::string &out) = 0;
};

// Writes frames as the text of a log in one format, appending to a
// buffer the caller writes out. The decimal point is always '.'.
class LogWriter {
public:
    // The name the candump log gives the line the frames came over.
    static constexpr std::string_view kInterface = "can0";
    static constexpr std::string_view kCsvHeader = "time,dir,id,ext,rtr,dlc,b0,b1,b2,b3,b4,b5,b6,b7";

    explicit LogWriter(LogFormat format) : m_format(format) {}

    LogFormat format() const { return m_format; }
    // From now on files hold these rows instead of the format's; none to stop.
    void setRows(FrameRows *rows) { m_rows = rows; }

    // Begins a file: the CSV header now, the ASC header with the first frame
    // (its date and the origin of its times are that frame's).
    void startFile(std::string &out);
    void writeFrame(const FrameRecord &frame, std::string &out);
    // A received line in the lines format, as a saved List2 holds it: in
    // double quotes, the stamp after three blanks when there is one.
    void writeLine(std::string_view line, std::string_view stamp, std::string &out);

private:
    void writeCandump(const FrameRecord &frame, std::string &out);
    void writeAsc(const FrameRecord &frame, std::string &out);
    void writeCsv(const FrameRecord &frame, std::string &out);

    LogFormat m_format;
    FrameRows *m_rows = nullptr;
    std::optional<int64_t> m_ascOrigin;
};

// "date Wed Dec 30 21:41:49.123 2026": the local time of an absolute time,
// in English.
std::string ascDateLine(int64_t timeUs);

} // namespace orvessa
