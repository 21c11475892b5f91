/*
 * Tests how RecordFile names its parts, keeps them within a size limit and reports a failed write.
 * Writing goes in a cycle: room() gives the string to append to, the LogWriter fills it, and
 * written() follows. The parts are then read back from disk and their rows counted.
 */
#include "logs/recordfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvessa;

class TstRecordFile : public QObject {
    Q_OBJECT
private slots:
    void partPath_data();
    void partPath();
    void partsStayWithinTheirSize();
    void aFullDiskIsAFailure();
};

void TstRecordFile::partPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("expected");
    QTest::addRow("number before the extension") << "bus.log" << 1 << "bus-0001.log";
    QTest::addRow("in a folder") << "a.b/run.asc" << 12 << "a.b/run-0012.asc";
    // The dot of the folder "a.b" must not be taken for an extension; the last name in the path
    // decides.
    QTest::addRow("no extension") << "a.b/run" << 3 << "a.b/run-0003";
    QTest::addRow("a leading dot is no extension") << "dir/.hidden" << 2 << "dir/.hidden-0002";
    QTest::addRow("beyond 9999") << "x.csv" << 10000 << "x-10000.csv";
}

void TstRecordFile::partPath()
{
    QFETCH(QString, path);
    QFETCH(int, part);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(RecordFile::partPath(path.toStdString(), part)), expected);
}

void TstRecordFile::partsStayWithinTheirSize()
{
    QTemporaryDir dir;
    LogWriter writer(LogFormat::Csv);
    // Small enough that 1000 rows need several parts.
    const uint64_t limit = 3 * RecordFile::kMostPerLine;
    RecordFile file(dir.filePath("f.csv").toStdString(), limit, writer);
    QVERIFY(file.open().ok());
    FrameRecord frame;
    frame.dlc = 8;
    for (int i = 0; i < 1000; ++i) {
        // The string is asked for again before each frame; a pointer from an earlier turn is not
        // reused.
        const auto room = file.room();
        QVERIFY(room.ok());
        writer.writeFrame(frame, *room.value());
        QVERIFY(file.written().ok());
    }
    QVERIFY(file.close().ok());
    const QStringList parts = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(parts.size(), file.parts());
    QVERIFY(parts.size() > 1);
    int rows = 0;
    for (const QString &part : parts) {
        QFile f(dir.filePath(part));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(uint64_t(text.size()) <= limit);
        // Each part is a CSV of its own.
        QVERIFY(text.startsWith(QByteArray(LogWriter::kCsvHeader.data(), qsizetype(LogWriter::kCsvHeader.size()))));
        // Less one for the header line. A total of 1000 shows that no row was lost or doubled
        // between parts.
        rows += int(text.count('\n')) - 1;
    }
    QCOMPARE(rows, 1000);
}

void TstRecordFile::aFullDiskIsAFailure()
{
    LogWriter writer(LogFormat::Candump);
    RecordFile file("/dev/full", 0, writer);
    QVERIFY(file.open().ok());
    FrameRecord frame;
    // Linux lets /dev/full be opened but fails writes to it for lack of space, so open() succeeds
    // and the error has to come out of flush(), with the path in its text.
    writer.writeFrame(frame, *file.room().value());
    const Status flushed = file.flush();
    QVERIFY(!flushed.ok());
    QVERIFY2(QString::fromStdString(flushed.error()).contains("/dev/full"), flushed.error().c_str());
}

QTEST_GUILESS_MAIN(TstRecordFile)
#include "tst_recordfile.moc"
