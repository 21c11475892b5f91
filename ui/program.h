#pragma once

#include "common/counterclock.h"
#include "common/elapsedstamp.h"
#include "dbc/dbcdatabase.h"
#include "grid/gridmodel.h"
#include "grid/screenticker.h"
#include "receive/linelistmodel.h"
#include "serial/portdevices.h"
#include "ui/form2.h"
#include "ui/form1.h"
#include "ui/overview.h"
#include "ui/overviewlogs.h"

namespace orvessa {

// Every object of a running program, made in their order: the stamps, the
// screen ticker its models and views share, the models, the send window and
// the main window around them. The port, the counter, the user feedback,
// the devices behind the port numbers and where the lists and the capture spill to come from
// outside so tests can choose them; List2 is saved into saveFolder.
struct Program {
    Program(CommControl &comm, CounterClock &clock, UserFeedback &feedback, const QString &saveFolder,
            PortDevices &ports, const SpillSpace &listSpace = SpillSpace(QDir::tempPath()));
    // The port list describes the devices the system offers.
    Program(CommControl &comm, CounterClock &clock, UserFeedback &feedback, const QString &saveFolder,
            const SpillSpace &listSpace = SpillSpace(QDir::tempPath()));

    PortDevices systemPorts; // the ports of the constructor without them
    DbcDatabase signalDatabase; // the messages and signals of the DBC files loaded
    ElapsedStamp stamp;
    ScreenTicker ticker;
    GridModel gridModel;
    LineListModel list1;
    LineListModel list2;
    Form2 form2;
    FrameCapture capture;
    Overview overview;
    Form1 form1;
    OverviewLogs overviewLogs;

private:
    void connectLogs();
};

// The system's decimal separator as one byte, "." where it has none.
char systemDecimalPoint();

} // namespace orvessa
