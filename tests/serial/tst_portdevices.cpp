#include "serial/portdevices.h"

#include <QTest>

using namespace orvessa;

class TstPortDevices : public QObject {
    Q_OBJECT
private slots:
    void devicePath_data();
    void devicePath();
};

void TstPortDevices::devicePath_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("variable"); // value of ORVESSA_COM<port>; null: unset
    QTest::addColumn<QString>("path");
    QTest::addRow("port 1 is ttyS0") << 1 << QByteArray() << "/dev/ttyS0";
    QTest::addRow("port 16 is ttyS15") << 16 << QByteArray() << "/dev/ttyS15";
    QTest::addRow("variable names the device") << 3 << QByteArray("/dev/ttyUSB0") << "/dev/ttyUSB0";
    QTest::addRow("empty variable counts as unset") << 4 << QByteArray("") << "/dev/ttyS3";
    QTest::addRow("port 17 has no device") << 17 << QByteArray() << "";
    QTest::addRow("port 0 has no device") << 0 << QByteArray() << "";
}

void TstPortDevices::devicePath()
{
    QFETCH(int, port);
    QFETCH(QByteArray, variable);
    QFETCH(QString, path);
    const QByteArray name = "ORVESSA_COM" + QByteArray::number(port);
    if (variable.isNull())
        qunsetenv(name.constData());
    else
        qputenv(name.constData(), variable);
    QCOMPARE(QString::fromStdString(devicePathForPort(port)), path);
    qunsetenv(name.constData());
}

QTEST_GUILESS_MAIN(TstPortDevices)
#include "tst_portdevices.moc"
