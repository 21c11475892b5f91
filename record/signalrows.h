#pragma once

#include "dbc/dbcdatabase.h"
#include "dbc/signalcsv.h"
#include "logs/logwriter.h"

namespace orvessa {

// The signals format of a recording: each frame's decoded signals as CSV
// rows, by the messages of the DBC files loaded.
class SignalRows final : public FrameRows {
public:
    explicit SignalRows(const DbcDatabase &database) : m_writer(database) {}

    std::string_view header() const override { return SignalCsvWriter::kHeader; }
    void append(const FrameRecord &frame, std::string &out) override;

private:
    SignalCsvWriter m_writer;
};

} // namespace orvessa
