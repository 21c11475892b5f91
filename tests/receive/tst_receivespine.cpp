#include "receive/canlineprocessor.h"
#include "receive/lineassembler.h"
#include "receive/linelistmodel.h"
#include "tests/support/fakecommcontrol.h"
#include "tests/support/gridrig.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvessa;

namespace {

// The whole receive side, from the port's notification to the table.
struct Spine : GridRig {
    ReceiveOptions options;
    FilterSettings filter;
    CanLineProcessor processor{grid, filter};
    LineListModel list1;
    LineListModel list2;
    LineAssembler assembler{list1, list2, processor, stamp, options};
    FakeCommControl comm;

    Spine()
    {
        grid.initMessageGrid();
        comm.onComm = [this] { assembler.onComm(comm); };
        comm.setRThreshold(1);
        comm.open();
    }

    QStringList table() const
    {
        QStringList cells;
        for (int row = 0; row <= grid.gridRow(); ++row)
            for (int col = 0; col < 13; ++col)
                cells << cell(row, col);
        return cells;
    }
};

const QByteArray kStream = "t12330A0BFF\rT7FF8\r  e0000012320102 \rx12345\r\r"
                           "t1234AABB\rE1FFFFFFF0\rt0019010203040506070809\rt\r";

} // namespace

class TstReceiveSpine : public QObject {
    Q_OBJECT
private slots:
    void chunkingChangesNothing_data();
    void chunkingChangesNothing();
    void anyBytesAreSafe();
};

void TstReceiveSpine::chunkingChangesNothing_data()
{
    QTest::addColumn<int>("chunkSize");
    for (int size : {1, 2, 3, 7, 1024})
        QTest::addRow("chunks of %d", size) << size;
}

void TstReceiveSpine::chunkingChangesNothing()
{
    QFETCH(int, chunkSize);
    Spine whole;
    whole.comm.feed(kStream.toStdString());
    Spine cut;
    for (qsizetype at = 0; at < kStream.size(); at += chunkSize)
        cut.comm.feed(kStream.mid(at, chunkSize).toStdString());

    QCOMPARE(cut.grid.msgCount(), 7);
    QCOMPARE(cut.table(), whole.table());
    QCOMPARE(cut.cell(2, 2), QString("2047"));
    QCOMPARE(cut.cell(3, 6), QString("2"));
}

// Random bytes, weighted towards the protocol's own, with the check boxes
// and filter boxes changing between chunks.
void TstReceiveSpine::anyBytesAreSafe()
{
    static constexpr char kAlphabet[] = "tTeE0123456789abcdefABCDEFG \r\r\r\n";
    QRandomGenerator random(20240131);
    Spine s;
    for (int chunk = 0; chunk < 3000; ++chunk) {
        const quint32 bits = random.generate();
        s.options = {bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16),
                     bits & 32 ? DisplayBase::Hex : DisplayBase::Dec};
        s.base = s.options.base;
        s.filter.allId = bits & 64;
        s.filter.idChecked = {bool(bits & 128), bool(bits & 256)};
        s.filter.idText[0] = bits & 512 ? "" : "7FF";
        std::string bytes;
        const int size = int(random.bounded(1, 1025));
        for (int i = 0; i < size; ++i) {
            const quint32 pick = random.bounded(4);
            bytes.push_back(pick == 0 ? char(random.bounded(256)) : kAlphabet[random.bounded(int(sizeof kAlphabet) - 1)]);
        }
        if (chunk % 500 == 0)
            bytes.append(5000, 'e'); // longer than the line buffer
        s.comm.feed(bytes);
        QVERIFY(s.assembler.lineLen() >= 0 && s.assembler.lineLen() <= LineAssembler::kLineBufSize);
        QVERIFY(s.grid.gridRow() >= 0 && s.grid.gridRow() <= MessageGrid::kLastRow);
        QVERIFY(s.processor.frame().dlc >= 0 && s.processor.frame().dlc <= 9);
    }
    QVERIFY(s.grid.msgCount() > 0);
    QVERIFY(s.list2.count() > 0);
}

QTEST_GUILESS_MAIN(TstReceiveSpine)
#include "tst_receivespine.moc"
