#include "ui/program.h"

#include <QLocale>

namespace orvessa {

Program::Program(CommControl &comm, CounterClock &clock, UserFeedback &feedback, const QString &saveFolder,
                 PortDevices &ports, const SpillSpace &listSpace)
    : stamp(clock, systemDecimalPoint()),
      gridModel(ticker),
      list1(listSpace, ticker),
      list2(listSpace, ticker),
      form2(comm, feedback),
      capture(clock, stamp, listSpace),
      overview(comm, clock, capture),
      form1(Form1Parts{comm, stamp, ticker, gridModel, list1, list1, list2, list2, form2, feedback, ports, saveFolder}),
      overviewLogs(overview, capture, comm, clock)
{
    form2.setOwner(form1);
    form1.attachOverview(overview);
    connectLogs();
}

Program::Program(CommControl &comm, CounterClock &clock, UserFeedback &feedback, const QString &saveFolder,
                 const SpillSpace &listSpace)
    : stamp(clock, systemDecimalPoint()),
      gridModel(ticker),
      list1(listSpace, ticker),
      list2(listSpace, ticker),
      form2(comm, feedback),
      capture(clock, stamp, listSpace),
      overview(comm, clock, capture),
      form1(Form1Parts{comm, stamp, ticker, gridModel, list1, list1, list2, list2, form2, feedback, systemPorts,
                       saveFolder}),
      overviewLogs(overview, capture, comm, clock)
{
    form2.setOwner(form1);
    form1.attachOverview(overview);
    connectLogs();
}

void Program::connectLogs()
{
    QObject::connect(&overviewLogs, &OverviewLogs::notice, &form1, &Form1::showOverviewNotice);
    QObject::connect(&overviewLogs, &OverviewLogs::captureStop, &form1, &Form1::setCaptureStop);
}

char systemDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return char(point.at(0).unicode());
    return '.';
}

} // namespace orvessa
