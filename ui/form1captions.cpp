/*
 * Binds each caption to its control; the notice and its tooltip share one panel, and the line
 * count is also given the screen ticker.
 */
#include "ui/form1captions.h"

#include "ui/statusbar.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace orvessa {

Form1Captions::Form1Captions(const Form1Layout &ui, ScreenTicker &ticker)
    : label2(ui.Label2, ticker),
      comPanel(statusPanel(*ui.StatusBar1, kComPanelKey)),
      command4(ui.Command4),
      command3(ui.Command3),
      notice(statusPanel(*ui.StatusBar1, kNoticePanelKey)),
      noticeToolTip(statusPanel(*ui.StatusBar1, kNoticePanelKey))
{
}

} // namespace orvessa
