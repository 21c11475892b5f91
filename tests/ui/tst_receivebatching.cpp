#include "tests/support/fakecommcontrol.h"
#include "tests/support/testclock.h"
#include "tests/support/recorders.h"
#include "ui/program.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace orvessa;

namespace {

// Lines of every kind, enough for the grid to wrap twice: frames of both
// formats, remote frames, short and overlong ones, lines that are no frame.
std::vector<std::string> receivedLines()
{
    std::vector<std::string> lines;
    for (int n = 0; n < 10'000; ++n) {
        char line[40];
        switch (n % 10) {
        case 3:
            std::snprintf(line, sizeof line, "e%08X2%04X", n * 977, n & 0xFFFF);
            break;
        case 5:
            std::snprintf(line, sizeof line, "T%03X4", n & 0x7FF);
            break;
        case 7:
            if (n % 20 == 7)
                std::snprintf(line, sizeof line, "x%d", n);
            else
                line[0] = '\0';
            break;
        case 9:
            std::snprintf(line, sizeof line, "t%03X9%02X", n & 0x7FF, n & 0xFF);
            break;
        default:
            std::snprintf(line, sizeof line, "t%03X8%016X", n & 0x7FF, n);
        }
        lines.emplace_back(line);
    }
    lines[4321] = "t123" + std::string(4100, '7');
    return lines;
}

// One whole program over an in-memory port, every view on.
struct Rig {
    explicit Rig(bool insertOnTop) : program({comm, ports, clock, feedback, QDir::tempPath(), SpillSpace(QDir::tempPath())})
    {
        program.form1.show();
        const Form1Layout &ui = program.form1.controls();
        for (QCheckBox *box : {ui.Check1, ui.Check2, ui.chkTimeStamp})
            box->click();
        if (insertOnTop)
            ui.chkInsertDataOnTop->click();
        ui.Command4->click();
    }
    // Every byte delivered, each notification taking what one chunk holds.
    void receive(std::string_view bytes)
    {
        comm.feed(bytes);
        while (!comm.pending.empty())
            comm.feed({});
    }
    // List1's byte texts in arrival order, without the counts and stamps.
    std::string list1Bytes(bool insertOnTop) const
    {
        std::string all;
        const size_t items = program.list1.count();
        for (size_t i = 0; i < items; ++i) {
            const std::string_view item = program.list1.item(insertOnTop ? items - 1 - i : i);
            const size_t bytes = item.find("=>") + 2;
            all.append(item.substr(bytes, item.rfind("   ") - bytes));
        }
        return all;
    }
    const Form1Layout &ui() const { return program.form1.controls(); }

    TestClock clock{1};
    FakeCommControl comm;
    PortDevices ports;
    RecordingFeedback feedback;
    Program program;
};

} // namespace

// Thousands of lines handled in full chunks leave every view exactly as the
// same lines handled one chunk per line.
class TstReceiveBatching : public QObject {
    Q_OBJECT
private slots:
    void chunksAsLargeAsThePortGivesChangeNothing_data();
    void chunksAsLargeAsThePortGivesChangeNothing();
};

void TstReceiveBatching::chunksAsLargeAsThePortGivesChangeNothing_data()
{
    QTest::addColumn<bool>("insertOnTop");
    QTest::addRow("new items at the bottom") << false;
    QTest::addRow("new items on top") << true;
}

void TstReceiveBatching::chunksAsLargeAsThePortGivesChangeNothing()
{
    QFETCH(bool, insertOnTop);
    const std::vector<std::string> lines = receivedLines();
    std::string stream;
    for (const std::string &line : lines)
        stream += line + '\r';

    Rig batched(insertOnTop);
    batched.receive(stream);
    Rig oneByOne(insertOnTop);
    for (const std::string &line : lines)
        oneByOne.receive(line + '\r');

    QCOMPARE(batched.program.list1.count(), (stream.size() + 1023) / 1024);
    QCOMPARE(oneByOne.program.list1.count(), lines.size() + 4); // the long line takes five chunks
    QCOMPARE(batched.list1Bytes(insertOnTop), oneByOne.list1Bytes(insertOnTop));

    QCOMPARE(batched.program.list2.count(), lines.size());
    QCOMPARE(oneByOne.program.list2.count(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(batched.program.list2.item(i), oneByOne.program.list2.item(i));

    const GridModel &grid = batched.program.gridModel;
    QCOMPARE(grid.textMatrix(0, 2), "ID(Dec)");
    for (int row = 0; row < kGridRows; ++row)
        for (int col = 0; col < kGridCols; ++col)
            QCOMPARE(grid.textMatrix(row, col), oneByOne.program.gridModel.textMatrix(row, col));
    // 9000 frames: the second wrap left row 1 empty and row 2 onwards refilled.
    QCOMPARE(grid.textMatrix(1, 0), "");
    QCOMPARE(grid.textMatrix(2, 0), "1");
    QCOMPARE(grid.topRow(), oneByOne.program.gridModel.topRow());

    const QString count = QString::number(9000);
    QTRY_COMPARE(batched.ui().Label2->text(), count);
    QTRY_COMPARE(oneByOne.ui().Label2->text(), count);
    QTRY_COMPARE(batched.ui().Grid1->rowAt(0), grid.topRow());
    QTRY_COMPARE(oneByOne.ui().Grid1->rowAt(0), grid.topRow());
}

QTEST_MAIN(TstReceiveBatching)
#include "tst_receivebatching.moc"
