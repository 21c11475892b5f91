#pragma once

#include "capture/captureexport.h"

#include <QString>

#include <cstdint>
#include <string>

namespace orvessa {

// What the "Notice" panel says about the capture, its exports and recordings.
QString captureStoppedNotice(uint64_t frames, const std::string &why);
QString exportingNotice(const ExportProgress &progress);
QString stillExportingNotice(const ExportProgress &progress);
QString exportedNotice(const ExportProgress &progress, const WrittenCounts &counts);
QString exportFailedNotice(const ExportProgress &progress, const std::string &why);
QString recordingNotice(const std::string &path, uint64_t bytes, const WrittenCounts &counts);
QString recordStoppedNotice(const std::string &path, uint64_t bytes, const std::string &why);
QString recordedNotice(const std::string &path, uint64_t bytes, const WrittenCounts &counts);
// ", 2 with DLC 9 written with 8 bytes, 1 shorter than its DLC left out", or nothing.
QString leftOutText(const WrittenCounts &counts);
// "812 B", "12.3 kB", "4.5 MB".
QString sizeText(uint64_t bytes);

} // namespace orvessa
