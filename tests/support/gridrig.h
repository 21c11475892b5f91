#pragma once

#include "common/counterclock.h"
#include "common/elapsedstamp.h"
#include "grid/gridmodel.h"
#include "grid/messagegrid.h"
#include "tests/support/recorders.h"
#include "tests/support/testclock.h"

#include <QString>

#include <string>

namespace orvessa {

// A message grid over the real model whose stamps read 1.000000, 2.000000
// and on. Not yet set up: call grid.initMessageGrid().
struct GridRig {
    TestClock clock{1000};
    ElapsedStamp stamp{clock, '.'};
    RecordingCaption label2{"0"};
    DisplayBase base = DisplayBase::Dec;
    ScreenTicker ticker;
    GridModel model;
    MessageGrid grid{model, label2, stamp, base};

    explicit GridRig(int defaultColWidth = GridModel::kDefaultColWidth) : model(ticker, defaultColWidth)
    {
        stamp.setCounterFreq(clock.frequency());
    }

    QString cell(int row, int col) const { return QString::fromStdString(model.textMatrix(row, col)); }
};

} // namespace orvessa
