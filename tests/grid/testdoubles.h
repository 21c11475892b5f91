#pragma once

#include "common/captionview.h"
#include "common/counterclock.h"
#include "common/elapsedstamp.h"
#include "grid/gridmodel.h"
#include "grid/messagegrid.h"
#include "tests/support/testclock.h"

#include <QString>

#include <string>

namespace orvessa {

// A caption that remembers its text and how often it was set.
class RecordingCaption final : public CaptionView {
public:
    std::string text = "0";
    int sets = 0;
    void setCaption(const std::string &caption) override
    {
        text = caption;
        ++sets;
    }
};

// A message grid over the real model whose stamps read 1.000000, 2.000000
// and on. Not yet set up: call grid.initMessageGrid().
struct GridRig {
    TestClock clock{1000};
    ElapsedStamp stamp{clock, '.'};
    RecordingCaption label2;
    DisplayBase base = DisplayBase::Dec;
    GridModel model;
    MessageGrid grid{model, label2, stamp, base};

    explicit GridRig(int defaultColWidth = GridModel::kDefaultColWidth) : model(defaultColWidth)
    {
        stamp.setCounterFreq(clock.frequency());
    }

    QString cell(int row, int col) const { return QString::fromStdString(model.textMatrix(row, col)); }
};

} // namespace orvessa
