#include "receive/linelistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace orvessa;

class TstLineListModel : public QObject {
    Q_OBJECT
private slots:
    void insertsAtBothEnds();
    void keepsBytesExactly();
    void clearResets();
};

void TstLineListModel::insertsAtBothEnds()
{
    LineListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &LineListModel::rowsInserted);
    QSignalSpy resets(&model, &LineListModel::modelReset);
    model.addBottom("b");
    model.addTop("a");
    model.addBottom("c");
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0)).toString(), QString("a"));
    QCOMPARE(model.data(model.index(2)).toString(), QString("c"));
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(inserted.at(1).at(1).toInt(), 0);
    QCOMPARE(inserted.at(2).at(1).toInt(), 2);
    QCOMPARE(resets.count(), 0);
}

void TstLineListModel::keepsBytesExactly()
{
    LineListModel model;
    const std::string bytes("\x00\xe9\xff\n\"", 5);
    model.addBottom(bytes);
    model.addBottom("");
    QCOMPARE(model.count(), size_t(2));
    QCOMPARE(std::string(model.item(0)), bytes);
    QCOMPARE(model.data(model.index(0)).toString(), QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
    QCOMPARE(model.item(1), std::string_view());
    QCOMPARE(model.item(2), std::string_view());
}

void TstLineListModel::clearResets()
{
    LineListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addBottom("a");
    model.addBottom("b");
    QSignalSpy resets(&model, &LineListModel::modelReset);
    model.clear();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.count(), size_t(0));
}

QTEST_GUILESS_MAIN(TstLineListModel)
#include "tst_linelistmodel.moc"
