#pragma once

#include "grid/screenticker.h"
#include "ui/form1layout.h"
#include "ui/widgetviews.h"

namespace orvessa {

// The main window's controls as the captions the core shows its state in:
// the line count, the COM panel, the two port buttons, and the Notice
// panel with its tooltip.
struct Form1Captions {
    Form1Captions(const Form1Layout &ui, ScreenTicker &ticker);

    PerTickCaption label2;
    LabelCaption comPanel;
    ButtonCaption command4;
    ButtonCaption command3;
    WordingCaption notice;
    ToolTipCaption noticeToolTip;
};

} // namespace orvessa
