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
      overview(comm, clock),
      form1(Form1Parts{comm, stamp, ticker, gridModel, list1, list1, list2, list2, form2, feedback, ports, saveFolder})
{
    form2.setOwner(form1);
    form1.attachOverview(overview);
}

Program::Program(CommControl &comm, CounterClock &clock, UserFeedback &feedback, const QString &saveFolder,
                 const SpillSpace &listSpace)
    : stamp(clock, systemDecimalPoint()),
      gridModel(ticker),
      list1(listSpace, ticker),
      list2(listSpace, ticker),
      form2(comm, feedback),
      overview(comm, clock),
      form1(Form1Parts{comm, stamp, ticker, gridModel, list1, list1, list2, list2, form2, feedback, systemPorts,
                       saveFolder})
{
    form2.setOwner(form1);
    form1.attachOverview(overview);
}

char systemDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return char(point.at(0).unicode());
    return '.';
}

} // namespace orvessa
