// Renders the windows into PNG files: the main window as it stands after
// start-up, with frames received on an in-memory port and with no identifier
// filter ticked, the port list dropped down, the send window, and the
// message box of a port that stands for no device, the bus overview with
// signals of a small DBC file, sending by signal and the signal plot.

#include "serial/portadvice.h"
#include "sim/traffic.h"
#include "tests/support/fakecommcontrol.h"
#include "ui/fonts.h"
#include "ui/program.h"
#include "ui/widgetviews.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>

#include <cstdio>

namespace {

// Lets coalesced repaints and scrolls catch up.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 100)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool save(QWidget &window, const QString &path)
{
    settle();
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "form1_screenshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The first frames of the simulator's small bus, every kind among them.
std::string sampleTraffic()
{
    orvessa::sim::BusTraffic bus;
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        bytes += *bus.nextLine();
        bytes += '\r';
    }
    return bytes;
}

// Messages of the demo bus, for the signal rows, the plot and sending by signal.
const char kDemoDbc[] = "BO_ 193 EngineData: 8 ECU\n"
                        " SG_ Counter : 0|8@1+ (1,0) [0|255] \"\" Dash\n"
                        " SG_ EngineSpeed : 8|16@1+ (0.25,0) [0|8000] \"rpm\" Dash\n"
                        " SG_ Throttle : 24|8@1+ (0.4,0) [0|100] \"%\" Dash\n"
                        " SG_ CoolantTemp : 56|8@1+ (1,-40) [-40|150] \"degC\" Dash\n"
                        "BO_ 416 WheelSpeeds: 4 ABS\n"
                        " SG_ FrontLeft : 0|16@1+ (0.01,0) [0|300] \"km/h\" Dash\n"
                        " SG_ FrontRight : 16|16@1+ (0.01,0) [0|300] \"km/h\" Dash\n"
                        "BO_ 1001 GearBox: 2 TCU\n"
                        " SG_ Gear : 0|8@1+ (1,0) [0|7] \"\" Dash\n"
                        " SG_ Mode : 8|8@1+ (1,0) [0|3] \"\" Dash\n"
                        "VAL_ 1001 Mode 0 \"Eco\" 1 \"Normal\" 2 \"Sport\" 3 \"Manual\" ;\n"
                        "BA_ \"GenMsgCycleTime\" BO_ 1001 100;\n";

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvessa");
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: form1_screenshot <output folder>\n");
        return 2;
    }
    const QDir out(args.at(1));
    orvessa::installFontSubstitutions();
    orvessa::SteadyCounterClock clock;
    orvessa::FakeCommControl comm;
    orvessa::PortDevices ports;
    orvessa::MessageBoxFeedback feedback;
    orvessa::Program program({comm, ports, clock, feedback, QCoreApplication::applicationDirPath(),
                              orvessa::SpillSpace(QDir::tempPath())});
    orvessa::Form1 &form1 = program.form1;
    form1.show();
    if (!save(form1, out.filePath("form1.png")))
        return 1;

    const orvessa::Form1Layout &ui = form1.controls();
    ui.Command4->click();
    for (QCheckBox *box : {ui.Check1, ui.Check2, ui.chkTimeStamp})
        box->setChecked(true);
    const std::string traffic = sampleTraffic();
    for (size_t at = 0; at < traffic.size(); at += 100)
        comm.feed(std::string_view(traffic).substr(at, 100));
    if (!save(form1, out.filePath("form1-frames.png")))
        return 1;

    // No identifier filter ticked: the Notice panel says what that does.
    ui.chkAllId->setChecked(false);
    if (!save(form1, out.filePath("form1-nofilter.png")))
        return 1;
    ui.chkAllId->setChecked(true);
    // The port list dropped down, its entries without a device greyed.
    ui.Combo1->showPopup();
    const bool listed = save(*ui.Combo1->view()->window(), out.filePath("combo1-list.png"));
    ui.Combo1->hidePopup();
    if (!listed)
        return 1;

    ui.smdSendCANMsg->click();
    if (!save(program.form2, out.filePath("form2.png")))
        return 1;

    const std::string missing = "Cannot open COM 4: "
        + orvessa::missingAdvice(4, "it stands for no device.",
                                 {{1, "/dev/ttyUSB0 (FT232R USB UART by FTDI, serial number A1)"},
                                  {2, "/dev/pts/3 (named by --port 2)"}});
    const auto box = orvessa::makeMessageBox(QString::fromStdString(missing), &form1);
    box->show();
    if (!save(*box, out.filePath("missing-device.png")))
        return 1;
    box->close();

    program.form2.unload();

    // The overview with the small bus running at its own pace for a few
    // seconds, one row selected for the plot, and one identifier gone quiet.
    ui.Command4->click();
    ui.Command4->click();
    program.overview.open();
    program.signalDatabase.addBytes(kDemoDbc, "demo.dbc");
    program.signalFilesLoaded();
    orvessa::sim::BusTraffic bus;
    const double gapMs = 1000.0 / bus.nominalRate();
    QElapsedTimer running;
    running.start();
    double sent = 0;
    bool selected = false;
    while (running.elapsed() < 4000) {
        while (sent * gapMs < double(running.elapsed())) {
            const std::string line = *bus.nextLine() + '\r';
            // One node goes quiet halfway, so its row shows greyed.
            if (running.elapsed() < 1500 || line.compare(0, 4, "t3E9") != 0)
                comm.feed(line);
            sent += 1;
        }
        if (!selected && running.elapsed() > 500) {
            program.overview.findChild<QTableView *>("OverviewGrid")->selectRow(1);
            selected = true;
        }
        if (running.elapsed() / 1000 != (running.elapsed() - 1) / 1000)
            program.overview.sampleNow();
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    program.overview.sampleNow();
    program.signalPanel.refreshNow();
    auto *signalRows = program.overview.findChild<QTreeView *>("OverviewSignals");
    signalRows->expandAll();
    if (!save(program.overview, out.filePath("overview.png")))
        return 1;

    // Sending by signal with values typed, one of them beyond its range.
    program.signalSend.open();
    auto *values = program.signalSend.findChild<QTableWidget *>("SignalSendSignals");
    const char *typed[] = {"7", "2450.5", "37.2", "160"};
    for (int row = 0; row < values->rowCount() && row < 4; ++row)
        values->item(row, orvessa::SignalSend::Value)->setText(typed[row]);
    if (!save(program.signalSend, out.filePath("signalsend.png")))
        return 1;
    program.signalSend.close();

    // Two signals of different units plotted over a few seconds.
    orvessa::SignalTreeModel &rows = program.signalPanel.model();
    rows.togglePicked(rows.index(1, 0, rows.index(0, 0)));
    rows.togglePicked(rows.index(0, 0, rows.index(1, 0)));
    program.signalPlot.open();
    running.restart();
    sent = 0;
    while (running.elapsed() < 3000) {
        while (sent * gapMs < double(running.elapsed())) {
            comm.feed(*bus.nextLine() + '\r');
            sent += 1;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    program.signalPlot.redraw();
    if (!save(program.signalPlot, out.filePath("signalplot.png")))
        return 1;

    // The same signals over the whole capture, from start-up on.
    program.signalPlot.findChild<QPushButton *>("SignalPlotCapture")->click();
    QElapsedTimer building;
    building.start();
    while (!program.signalPlot.captureIndex() && building.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    if (!save(program.signalPlot, out.filePath("signalplot-capture.png")))
        return 1;

    // Its CSV exported: the Notice panel tells how many points went where.
    QTemporaryDir csvFolder;
    bool exported = false;
    QObject::connect(&program.signalPlot, &orvessa::SignalPlot::csvNotice,
                     [&](const QString &, bool news) { exported = exported || news; });
    program.signalPlot.exportCsv(csvFolder.filePath("signals.csv"));
    building.restart();
    while (!exported && building.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return save(form1, out.filePath("form1-csvexport.png")) ? 0 : 1;
}
