#pragma once

#include "common/counterclock.h"
#include "common/elapsedstamp.h"
#include "grid/gridmodel.h"
#include "grid/screenticker.h"
#include "receive/linelistmodel.h"
#include "ui/form2.h"
#include "ui/form1.h"

namespace orvessa {

// Every object of a running program, made in their order: the stamps, the
// screen ticker its views share, the models, the send window and the main
// window around them. The port, the
// counter and the user feedback come from outside so tests can choose them.
struct Program {
    Program(CommControl &comm, CounterClock &clock, UserFeedback &feedback, const QString &programFolder);

    ElapsedStamp stamp;
    ScreenTicker ticker;
    GridModel gridModel;
    LineListModel list1;
    LineListModel list2;
    Form2 form2;
    Form1 form1;
};

// The system's decimal separator as one byte, "." where it has none.
char systemDecimalPoint();

} // namespace orvessa
