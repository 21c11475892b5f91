/*
 * Builds the program's objects in one constructor and then joins them up. The initialiser list
 * hands objects references to others built before them; the constructor body adds the links that
 * could not be made that way, because one side did not exist yet. connectSignals() and
 * connectLogs() then tie the signal windows and log buttons together and route their texts into
 * the Notice panel.
 */
#include "ui/program.h"

#include "ui/statusbar.h"

#include <QLocale>

namespace orvessa {

// comm is built over ports, so ports must stay declared before it in the struct.
SystemParts::SystemParts(PortOverrides overrides, PortDevices::Environment environment, PortDevices::Listing listing)
    : ports(std::move(overrides), std::move(listing), std::move(environment)), comm(ports)
{
}

// Members are built in the order the header declares them, whatever the order written here.
// captions reads form1.controls(), and receive, notices and link take labels from captions, so
// none of them may be declared ahead of what it uses.
Program::Program(const ProgramInputs &in)
    : stamp(in.clock, systemDecimalPoint()),
      gridModel(ticker),
      list1(in.listSpace, ticker),
      list2(in.listSpace, ticker),
      form2(in.comm, in.feedback, sendTimer, settleTimer),
      capture(in.clock, stamp, in.listSpace),
      overview(in.comm, in.clock, capture),
      busSignals(signalDatabase),
      signalPanel(overview, signalDatabase, busSignals, systemDecimalPoint()),
      signalSend(in.comm, signalDatabase, signalSendTimer, signalSettleTimer),
      signalPlot(busSignals),
      form1(Form1Parts{in.comm, stamp, ticker, gridModel, list1, list1, list2, list2, form2, in.feedback, in.ports,
                       in.saveFolder}),
      captions(form1.controls(), ticker),
      receive(gridModel, captions.label2, stamp, list1, list2),
      notices(captions.notice, captions.noticeToolTip, noticeTimer, kScreenTickMs, statusNoticeText().toStdString()),
      watch(in.comm, watchTimer, wallClock, notices),
      link(in.comm, portNumbers, stamp,
           [this] {
               // receive and overview are both built before link, so the callback can use them
               // from the link's first moment.
               receive.assembler().clearLine();
               overview.lineBroken();
           },
           captions.command4, captions.command3, captions.comPanel, in.feedback, watch),
      overviewLogs(overview, capture, in.comm, in.clock, signalDatabase)
{
    // form1 takes form2 in its constructor, so form2 learns its owner only now. Likewise receive,
    // notices and link need form1's captions first and are attached afterwards.
    form2.setOwner(form1);
    form1.attach({receive, notices, link, saveJob, portNumbers});
    form1.attachOverview(overview);
    connectSignals();
    connectLogs();
}

void Program::connectLogs()
{
    QObject::connect(&overviewLogs, &OverviewLogs::progress, &overviewLogs,
                     [this](const QString &text) { notices.show(text.toStdString()); });
    QObject::connect(&overviewLogs, &OverviewLogs::news, &overviewLogs,
                     [this](const QString &text) { notices.record(text.toStdString()); });
    QObject::connect(&overviewLogs, &OverviewLogs::captureStop, &overviewLogs,
                     [this](const QString &why) { notices.captureStopped(why.toStdString()); });
}

void Program::connectSignals()
{
    overview.setSignals(busSignals);
    signalSend.setOwner(form1);
    signalSend.setSendWatcher(overview);
    form1.ownWindow(signalSend);
    QObject::connect(&signalPanel, &SignalPanel::sendRequested, &signalSend, &SignalSend::open);
    QObject::connect(&signalPanel, &SignalPanel::reloaded, &signalSend, &SignalSend::reloadMessages);
    signalPlot.setOwner(form1);
    form1.ownWindow(signalPlot);
    QObject::connect(&signalPanel, &SignalPanel::plotRequested, &signalPlot, &SignalPlot::open);
    QObject::connect(&signalPanel, &SignalPanel::pickedChanged, &signalPlot, &SignalPlot::rebuild);
    QObject::connect(&signalPanel, &SignalPanel::reloaded, &signalPlot, &SignalPlot::rebuild);
    signalPlot.setCapture(capture.store());
    QObject::connect(&signalPlot, &SignalPlot::indexNotice, &form1,
                     [this](const QString &notice) { notices.record(notice.toStdString()); });
    // The flag chooses the route: an export's progress arrives with false and is shown, its end
    // arrives with true and is recorded.
    QObject::connect(&signalPlot, &SignalPlot::csvNotice, &form1, [this](const QString &notice, bool news) {
        if (news)
            notices.record(notice.toStdString());
        else
            notices.show(notice.toStdString());
    });
    QObject::connect(&signalPanel, &SignalPanel::loadNotice, &form1,
                     [this](const QString &notice) { notices.record(notice.toStdString()); });
    QObject::connect(&signalSend, &SignalSend::sendNotice, &form1,
                     [this](const QString &notice) { notices.sendsRefused(notice.toStdString()); });
}

char systemDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    // Callers need a single ASCII byte. A comma (0x2C) is returned as it is, while a separator
    // such as U+066B does not fit and gives the point below.
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return char(point.at(0).unicode());
    return '.';
}

} // namespace orvessa
