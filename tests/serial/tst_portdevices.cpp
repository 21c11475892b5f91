#include "serial/portdevices.h"

#include <QTest>

#include <map>

#include <algorithm>

using namespace orvessa;

namespace {

// Two of the same converter, told apart by their serial numbers only; the
// kernel numbered them against the order of their stable names.
const SerialDevice kFtdiB {"/dev/ttyUSB0", "usb-FTDI_FT232R_USB_UART_B7-if00-port0", "FT232R USB UART", "FTDI", "B7",
                          true};
const SerialDevice kFtdiA {"/dev/ttyUSB1", "usb-FTDI_FT232R_USB_UART_A1-if00-port0", "FT232R USB UART", "FTDI", "A1",
                          true};
// Its stable name starts with "usb-V", so it sorts behind both "usb-F" converters.
const SerialDevice kAcm {"/dev/ttyACM0", "usb-Vendor_CAN_Adapter_0042-if00", "CAN Adapter", "Vendor", "0042", true};
// Found without udev: no stable name, nothing known but the device.
const SerialDevice kBare {"/dev/ttyUSB2", "", "", "", "", true};
const SerialDevice kUart0 {"/dev/ttyS0", "", "", "", "", false};
// As text "ttyS10" sorts before "ttyS2"; together with kUart2 this shows that UARTs are ordered by
// number.
const SerialDevice kUart10 {"/dev/ttyS10", "", "", "", "", false};
const SerialDevice kUart2 {"/dev/ttyS2", "", "", "", "", false};
// The extra last value marks a placeholder, a UART entry that must not get a port. The other
// constants leave that field at its default.
const SerialDevice kPlaceholder {"/dev/ttyS1", "", "", "", "", false, true};

// Takes the device by value, so the shared constants stay as they are. Only the path changes;
// stable name and serial number still tell that it is the same device.
SerialDevice replugged(SerialDevice device, const std::string &path)
{
    device.path = path;
    return device;
}

// Ports count from 1, so element 0 of the result belongs to COM1.
std::vector<std::string> descriptions(const PortDevices &ports, int upTo)
{
    std::vector<std::string> out;
    for (int port = 1; port <= upTo; ++port)
        out.push_back(ports.description(port));
    return out;
}

// A device list the test changes between calls, as plugging does.
struct FakeSystem {
    std::vector<SerialDevice> devices;
    PortDevices::Listing listing()
    {
        // The callback holds a pointer to this object and reads the list anew on each call. The
        // FakeSystem must therefore outlive the PortDevices and stay where it is, which is why the
        // tests declare it first.
        return [this] { return devices; };
    }
};

// No ORVESSA_COM<n> from the environment the tests run in.
void clearVariables()
{
    for (int port = 1; port <= kPortCount; ++port)
        qunsetenv(("ORVESSA_COM" + QByteArray::number(port)).constData());
}

} // namespace

namespace orvessa {
// Lets a failed QCOMPARE print the device. It has to stand in the namespace of SerialDevice to be
// found by argument-dependent lookup, and the text must come from qstrdup because Qt Test frees it
// with delete[].
char *toString(const SerialDevice &device)
{
    return qstrdup(describeDevice(device).c_str());
}
} // namespace orvessa

namespace QTest {
// std::string belongs to namespace std, where an overload may not be added, so this specialises
// the template of Qt Test instead.
template <>
char *toString(const std::string &text)
{
    return qstrdup(text.c_str());
}
} // namespace QTest

Q_DECLARE_METATYPE(std::vector<SerialDevice>)
Q_DECLARE_METATYPE(std::vector<std::string>)

class TstPortDevices : public QObject {
    Q_OBJECT
private slots:
    void init() { clearVariables(); }
    void cleanup() { clearVariables(); }
    void order_data();
    void order();
    void tooltips_data();
    void tooltips();
    void hotPlugKeepsWhatPortsStandFor();
    void returningDeviceKeepsItsPort_data();
    void returningDeviceKeepsItsPort();
    void explicitNamesWin();
    void namedDevicesCountAmongThosePresent();
    void moreDevicesThanPorts();
};

void TstPortDevices::order_data()
{
    QTest::addColumn<std::vector<SerialDevice>>("listed");
    QTest::addColumn<std::vector<std::string>>("paths"); // COM1, COM2, ...

    const std::vector<SerialDevice> all {kUart10, kPlaceholder, kFtdiB, kUart0, kBare, kAcm, kUart2, kFtdiA};
    // Eight devices are listed and one is a placeholder, so seven ports are filled and the eighth
    // path is empty. The order is A1, B7, the CAN adapter, the converter without a stable name,
    // then UARTs 0, 2 and 10.
    const std::vector<std::string> expected {"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyUSB2",
                                             "/dev/ttyS0",   "/dev/ttyS2",   "/dev/ttyS10",  ""};
    QTest::addRow("converters by stable name, then UARTs by number, placeholders left out") << all << expected;
    std::vector<SerialDevice> reversed(all.rbegin(), all.rend());
    QTest::addRow("the order the system lists them in does not matter") << reversed << expected;
    QTest::addRow("only placeholder UARTs: no port has a device")
        << std::vector<SerialDevice> {kPlaceholder} << std::vector<std::string> {"", ""};
}

void TstPortDevices::order()
{
    QFETCH(std::vector<SerialDevice>, listed);
    QFETCH(std::vector<std::string>, paths);
    // The empty first argument means that no port is named explicitly. The lambda is not called
    // before refresh(), as the next check shows.
    PortDevices ports({}, [&] { return listed; });
    QCOMPARE(ports.devicePath(1), std::string()); // nothing is known before the first look
    ports.refresh();
    for (size_t i = 0; i < paths.size(); ++i)
        QCOMPARE(ports.devicePath(int(i + 1)), paths[i]);

    // A new run with the same devices gives every port the same device.
    PortDevices again({}, [&] { return listed; });
    again.refresh();
    // Runs over all ports, so those without a device are compared as well.
    for (int port = 1; port <= kPortCount; ++port)
        QCOMPARE(again.devicePath(port), ports.devicePath(port));
}

void TstPortDevices::tooltips_data()
{
    QTest::addColumn<SerialDevice>("device");
    QTest::addColumn<QString>("tooltip");
    QTest::addRow("product, maker and serial number")
        << kFtdiA << "/dev/ttyUSB1 (FT232R USB UART by FTDI, serial number A1)";
    QTest::addRow("product only") << SerialDevice {"/dev/ttyACM3", "", "CAN Adapter", "", "", true}
                                  << "/dev/ttyACM3 (CAN Adapter)";
    QTest::addRow("converter the system tells nothing of") << kBare << "/dev/ttyUSB2 (USB serial converter)";
    QTest::addRow("UART") << kUart0 << "/dev/ttyS0 (UART)";
}

void TstPortDevices::tooltips()
{
    QFETCH(SerialDevice, device);
    QFETCH(QString, tooltip);
    FakeSystem system {{device}};
    PortDevices ports({}, system.listing());
    ports.refresh();
    QCOMPARE(QString::fromStdString(ports.description(1)), tooltip);
    QCOMPARE(QString::fromStdString(ports.description(2)), "no device");

    system.devices.clear();
    ports.refresh();
    // The port remembers the description of the device it lost, but gives no path, so there is
    // nothing to open.
    QCOMPARE(QString::fromStdString(ports.description(1)), "no device: " + tooltip + " is unplugged");
    QCOMPARE(ports.devicePath(1), std::string());
}

void TstPortDevices::hotPlugKeepsWhatPortsStandFor()
{
    FakeSystem system {{kFtdiB, kUart0}};
    PortDevices ports({}, system.listing());
    ports.refresh();
    // The converter comes before the UART although both are new, which puts them on COM1 and COM2.
    QCOMPARE(descriptions(ports, 3), (std::vector<std::string> {describeDevice(kFtdiB), describeDevice(kUart0), "no device"}));

    // A converter that sorts first, plugged in later, takes the first port
    // that never had a device: COM1 and COM2 stay what they were.
    system.devices = {kFtdiB, kUart0, kFtdiA};
    ports.refresh();
    QCOMPARE(ports.devicePath(1), kFtdiB.path);
    QCOMPARE(ports.devicePath(2), kUart0.path);
    QCOMPARE(ports.devicePath(3), kFtdiA.path);

    // Unplugged: its port waits for it, and a new device does not take it.
    system.devices = {kUart0, kFtdiA, kAcm};
    ports.refresh();
    QCOMPARE(ports.description(1), "no device: " + describeDevice(kFtdiB) + " is unplugged");
    QVERIFY(!ports.isPresent(1));
    QCOMPARE(ports.devicePath(4), kAcm.path);

    // Back under another kernel name, it is known by its stable name.
    const SerialDevice back = replugged(kFtdiB, "/dev/ttyUSB7");
    system.devices = {back, kUart0, kFtdiA, kAcm};
    ports.refresh();
    QCOMPARE(ports.devicePath(1), std::string("/dev/ttyUSB7"));
    const auto present = ports.present();
    QCOMPARE(present.size(), size_t(4));
    // The pair holds the device as it is listed now, with its new path, not as it was first seen.
    QCOMPARE(present[0], std::make_pair(1, back));
    QCOMPARE(present[3], std::make_pair(4, kAcm));

    // The next run orders the same devices afresh.
    PortDevices nextRun({}, system.listing());
    nextRun.refresh();
    QCOMPARE(descriptions(nextRun, 4), (std::vector<std::string> {describeDevice(kFtdiA), describeDevice(back),
                                                                  describeDevice(kAcm), describeDevice(kUart0)}));
}

// The lost device sits on COM1 and kUart0 on COM2. So an expected port of 1 means that the device
// was recognised, and 3 means that it was taken for a new one.
void TstPortDevices::returningDeviceKeepsItsPort_data()
{
    QTest::addColumn<SerialDevice>("lost");     // on COM1 until unplugged
    QTest::addColumn<SerialDevice>("returning");
    QTest::addColumn<int>("port");              // that the returning device is given
    const SerialDevice serialOnly {"/dev/ttyUSB0", "", "FT232R USB UART", "FTDI", "A1", true};
    const SerialDevice port0 {"/dev/ttyUSB0", "usb-FTDI_Dual_RS232_D1-if00-port0", "Dual RS232", "FTDI", "D1", true};
    // Both halves carry the serial number D1 and differ only in if00 and if01. A serial number
    // must not match when the stable names disagree.
    const SerialDevice port1 {"/dev/ttyUSB1", "usb-FTDI_Dual_RS232_D1-if01-port0", "Dual RS232", "FTDI", "D1", true};
    QTest::addRow("by-id name, another path") << kFtdiA << replugged(kFtdiA, "/dev/ttyUSB5") << 1;
    QTest::addRow("serial number, no by-id name, another path") << serialOnly << replugged(serialOnly, "/dev/ttyUSB5") << 1;
    SerialDevice early = replugged(kFtdiA, "/dev/ttyUSB5");
    // With the stable name missing on one side and the path changed, the device can only be
    // recognised by what else is known of it, such as the serial number.
    early.byId.clear();
    QTest::addRow("back before udev gave its by-id name") << kFtdiA << early << 1;
    QTest::addRow("nothing but the path, the same path") << kBare << kBare << 1;
    QTest::addRow("nothing but the path, another path") << kBare << replugged(kBare, "/dev/ttyUSB5") << 3;
    QTest::addRow("another converter with the same serial number") << kFtdiA
        << SerialDevice {"/dev/ttyUSB5", "usb-Other_Adapter_A1-if00", "Adapter", "Other", "A1", true} << 3;
    QTest::addRow("the other half of a two-port chip") << port0 << port1 << 3;
}

void TstPortDevices::returningDeviceKeepsItsPort()
{
    QFETCH(SerialDevice, lost);
    QFETCH(SerialDevice, returning);
    QFETCH(int, port);
    FakeSystem system {{lost, kUart0}};
    PortDevices ports({}, system.listing());
    ports.refresh();
    QCOMPARE(ports.devicePath(1), lost.path);

    system.devices = {kUart0};
    // This look in between is needed for the port to notice the loss before the device returns.
    ports.refresh();
    QVERIFY(!ports.isPresent(1));
    system.devices = {kUart0, returning};
    ports.refresh();

    QCOMPARE(ports.devicePath(port), returning.path);
    // When the returning device went to COM3, COM1 must still be waiting for the lost one.
    QCOMPARE(ports.isPresent(1), port == 1);
}

void TstPortDevices::explicitNamesWin()
{
    FakeSystem system {{kFtdiA, kFtdiB, kUart0}};
    std::map<std::string, std::string> environment {{"ORVESSA_COM5", "/dev/ttyS0"}, {"ORVESSA_COM6", "/dev/ttyS0"}};
    PortDevices ports({{2, kFtdiA.path}, {5, "/dev/pts/9"}}, system.listing(),
                      [&](const std::string &variable) { return environment[variable]; });
    ports.refresh();

    // A device named for one port is not offered on another.
    QCOMPARE(ports.devicePath(1), kFtdiB.path);
    QCOMPARE(ports.devicePath(2), kFtdiA.path);
    QCOMPARE(ports.devicePath(3), std::string());
    QCOMPARE(ports.description(2), "/dev/ttyUSB1 (FT232R USB UART by FTDI, serial number A1, named by --port 2)");
    // The command line wins over the environment, which wins over discovery.
    QCOMPARE(ports.description(5), std::string("/dev/pts/9 (named by --port 5)"));
    QCOMPARE(ports.description(6), std::string("/dev/ttyS0 (UART, named by ORVESSA_COM6)"));

    const auto present = ports.present();
    QCOMPARE(present.size(), size_t(3));
    QCOMPARE(present[0].first, 1);
    QCOMPARE(present[1].first, 2);
    QCOMPARE(present[2].first, 6);
    // An empty variable names nothing.
    environment["ORVESSA_COM6"] = "";
    ports.refresh();
    QCOMPARE(ports.devicePath(3), kUart0.path);
    QCOMPARE(ports.devicePath(17), std::string());

    // The program's own lookup reads the process's environment.
    qputenv("ORVESSA_COM7", "/dev/ttyS0");
    QCOMPARE(systemEnvironment("ORVESSA_COM7"), std::string("/dev/ttyS0"));
    qunsetenv("ORVESSA_COM7");
    QCOMPARE(systemEnvironment("ORVESSA_COM7"), std::string());
}

void TstPortDevices::namedDevicesCountAmongThosePresent()
{
    // The system lists no pseudo-terminal; one named for a port is there all the same.
    FakeSystem system {{kFtdiA}};
    PortDevices ports({{7, "/dev/null"}, {8, "/dev/orvessa-none"}}, system.listing());
    ports.nameDevice(9, "/dev/zero");
    ports.refresh();
    using Described = std::vector<std::pair<int, std::string>>;
    QCOMPARE(ports.presentDescriptions(), (Described {{1, describeDevice(kFtdiA)},
                                                      {7, "/dev/null (named by --port 7)"},
                                                      {9, "/dev/zero (named by typing it in)"}}));
    // A name typed in wins over the command line's.
    ports.nameDevice(7, "/dev/zero");
    QCOMPARE(ports.devicePath(7), std::string("/dev/zero"));
}

void TstPortDevices::moreDevicesThanPorts()
{
    FakeSystem system;
    // One device more than there are ports, without stable names. COM16 getting ttyUSB15 shows
    // that the numbers are compared; sorted as text, ttyUSB8 would be the sixteenth.
    for (int i = 0; i < kPortCount + 1; ++i)
        system.devices.push_back(SerialDevice {"/dev/ttyUSB" + std::to_string(i), "", "", "", "", true});
    PortDevices ports({}, system.listing());
    ports.refresh();
    QCOMPARE(ports.devicePath(16), std::string("/dev/ttyUSB15"));
    auto present = ports.present();
    // The device left over is still reported, last and with port 0.
    QCOMPARE(present.back(), std::make_pair(0, system.devices.back()));

    // Once every port has had a device, a new one takes the port of one that is gone.
    system.devices.erase(system.devices.begin() + 3);
    ports.refresh();
    // Index 3 was ttyUSB3 on COM4. ttyUSB16, which had no port so far, moves in there, and COM5
    // keeps its device.
    QCOMPARE(ports.devicePath(4), std::string("/dev/ttyUSB16"));
    QCOMPARE(ports.devicePath(5), std::string("/dev/ttyUSB4"));
}

QTEST_GUILESS_MAIN(TstPortDevices)
#include "tst_portdevices.moc"
