#pragma once

#include "dbc/dbcdatabase.h"
#include "dbc/signalcsv.h"
#include "logs/logwriter.h"

#include <cstdint>

namespace orvessa {

// The signals format of a recording or an export: each frame's decoded
// signals as CSV rows, by the messages of the DBC files loaded. The
// database must outlive the rows and stay as it is while they are written.
class SignalRows final : public FrameRows {
public:
    explicit SignalRows(const DbcDatabase &database) : m_writer(database) {}

    std::string_view header() const override { return SignalCsvWriter::kHeader; }
    void append(const FrameRecord &frame, std::string &out) override;

    // The rows written so far.
    uint64_t rows() const { return m_rows; }

private:
    SignalCsvWriter m_writer;
    uint64_t m_rows = 0;
};

} // namespace orvessa
