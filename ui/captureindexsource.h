#pragma once

#include "bus/signalindex.h"
#include "capture/capturestore.h"

namespace orvessa {

// A capture snapshot as the signal index reads it: its frames by record
// number, from any record on, on any thread.
IndexSource captureIndexSource(CaptureSnapshot snapshot);

} // namespace orvessa
