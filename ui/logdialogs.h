#pragma once

#include "logs/logformat.h"
#include "logs/replayschedule.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace orvessa {

// What the record dialog asks: the file, its format and where to cut it.
// An export may ask for the frames' decoded signals instead, as CSV.
struct RecordChoice {
    std::string path;
    LogFormat format = LogFormat::Candump;
    uint64_t splitBytes = 0;
    bool decoded = false;
};

// What the replay dialog asks: the file, the speed, a loop, the sent frames.
struct ReplayChoice {
    std::string path;
    ReplaySchedule::Options options;
    bool withSent = false;
};

// The file dialog of an export: a file and one of the three log formats,
// or the signals CSV.
std::optional<RecordChoice> askExportFile(QWidget *parent);
std::optional<RecordChoice> askRecordFile(QWidget *parent);
std::optional<ReplayChoice> askReplayFile(QWidget *parent);

// The speeds offered, x0.1 to x10, and 0 for as fast as the line takes them.
inline constexpr double kReplaySpeeds[] = {0.1, 0.25, 0.5, 1, 2, 5, 10, 0};

// What Record… asks after the file: the size to cut it at.
class RecordSplitDialog final : public QDialog {
public:
    explicit RecordSplitDialog(QWidget *parent);
    // 0: one file.
    uint64_t splitBytes() const;

private:
    QSpinBox *m_size = nullptr;
};

// What Replay… asks after the file: the speed, the pace of a list without
// stamps, the loop, and whether the frames once sent go out too.
class ReplayOptionsDialog final : public QDialog {
public:
    explicit ReplayOptionsDialog(QWidget *parent);
    ReplayChoice choice(const std::string &path) const;

private:
    QComboBox *m_speed = nullptr;
    QSpinBox *m_rate = nullptr;
    QCheckBox *m_loop = nullptr;
    QCheckBox *m_sent = nullptr;
};

} // namespace orvessa
