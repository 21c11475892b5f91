#pragma once

#include "common/counterclock.h"
#include "common/elapsedstamp.h"
#include "common/noticepanel.h"
#include "common/portnumbers.h"
#include "dbc/dbcdatabase.h"
#include "grid/gridmodel.h"
#include "grid/screenticker.h"
#include "lists/linelistmodel.h"
#include "lists/listsavejob.h"
#include "receive/receivepath.h"
#include "serial/portdevices.h"
#include "serial/returnwatch.h"
#include "serial/seriallink.h"
#include "serial/serialportcomm.h"
#include "serial/wallclock.h"
#include "transmit/qtticktimer.h"
#include "ui/form1.h"
#include "ui/form1captions.h"
#include "ui/form2.h"
#include "ui/overview.h"
#include "ui/signalpanel.h"
#include "ui/signalsend.h"
#include "ui/signalplot.h"
#include "bus/bussignals.h"
#include "ui/overviewlogs.h"

namespace orvessa {

// The system a program runs on, as one: the devices behind the port
// numbers, the serial port over them and the counter the stamps read.
// main() names the devices from its options and the process's environment;
// tests and benchmarks pass names of their own.
struct SystemParts {
    explicit SystemParts(PortOverrides overrides, PortDevices::Environment environment = systemEnvironment,
                         PortDevices::Listing listing = systemSerialDevices);

    PortDevices ports;
    SerialPortComm comm;
    SteadyCounterClock clock;
};

// What a program is handed rather than makes: the port and the devices
// behind its numbers, the counter, how the user is told of errors, where
// List2 is saved and where the lists spill. Tests hand in doubles here.
struct ProgramInputs {
    CommControl &comm;
    PortDevices &ports;
    CounterClock &clock;
    UserFeedback &feedback;
    QString saveFolder;
    SpillSpace listSpace;
};

// Every object of a running program, made in their order: the stamps, the
// screen ticker its models and views share, the models, the send window and
// the main window around them; then, over the main window's captions, the
// receive chain, the Notice panel, the watch for a lost device, the port's
// link and the save of List2, which the main window is then given; last the
// overview's log buttons over the capture, which the lists' spill space holds.
struct Program {
    explicit Program(const ProgramInputs &inputs);

    DbcDatabase signalDatabase; // the messages and signals of the DBC files loaded
    ElapsedStamp stamp;
    ScreenTicker ticker;
    GridModel gridModel;
    LineListModel list1;
    LineListModel list2;
    QtTickTimer sendTimer;
    QtTickTimer settleTimer;
    Form2 form2;
    FrameCapture capture;
    Overview overview;
    BusSignals busSignals;
    SignalPanel signalPanel;
    QtTickTimer signalSendTimer;
    QtTickTimer signalSettleTimer;
    SignalSend signalSend;
    SignalPlot signalPlot;
    Form1 form1;

    Form1Captions captions;
    ReceivePath receive;
    QtTickTimer noticeTimer;
    NoticePanel notices;
    QtTickTimer watchTimer;
    SystemWallClock wallClock;
    ReturnWatch watch;
    PortNumbers portNumbers {};
    SerialLink link;
    ListSaveJob saveJob;
    OverviewLogs overviewLogs;

    // The DBC files were loaded from outside: every view of their signals follows.
    void signalFilesLoaded() { signalPanel.reload(); }

private:
    void connectLogs();
    void connectSignals();
};

// The system's decimal separator as one byte, "." where it has none.
char systemDecimalPoint();

} // namespace orvessa
