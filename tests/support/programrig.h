#pragma once

#include "sim/ptypair.h"
#include "tests/support/recorders.h"
#include "ui/program.h"
#include "ui/statusbar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <cstdio>

namespace orvessa {

// Long enough for a megabyte through the sanitizer build; reached only when something is broken.
constexpr int kWait = 60000;

// The bytes List1 counted: the numbers that start its items.
inline size_t bytesCounted(const ListStore &list1)
{
    size_t total = 0;
    for (size_t i = 0; i < list1.count(); ++i)
        total += std::stoul(std::string(list1.item(i)));
    return total;
}

// The whole program on COM1, whose device is a pseudo-terminal that the
// test (or benchmark) plays the converter on, named for COM1 as
// ORVESSA_COM1 would name it. Controls are found by their names.
class ProgramRig {
public:
    explicit ProgramRig(const QString &folder = QDir::tempPath(), const SpillSpace &listSpace = SpillSpace(QDir::tempPath()))
    {
        plugIn();
        m_program = std::make_unique<Program>(ProgramInputs{m_system.comm, m_system.ports, m_system.clock, feedback,
                                                            folder, listSpace});
        m_program->form1.show();
    }
    ~ProgramRig() { m_program.reset(); }

    // A new device behind COM1, as when a converter is plugged in again.
    void plugIn()
    {
        pty = std::make_unique<sim::PtyPair>();
        if (!m_link) {
            name("ORVESSA_COM1", pty->slavePath());
            return;
        }
        // Made beside and renamed over the link, so COM1 never names nothing
        // on the way, as udev replaces its links.
        const QString fresh = m_link->filePath("converter.new");
        QFile::remove(fresh);
        QFile::link(QString::fromStdString(pty->slavePath()), fresh);
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(linkPath()).constData());
    }
    // The device goes away: the other end of the wire is gone, and so is
    // its link, as udev removes it. A link left behind would name whatever
    // pseudo-terminal gets the old one's number next.
    void unplug()
    {
        pty.reset();
        if (m_link)
            QFile::remove(linkPath());
    }

    // From here on COM1 is named by a symbolic link, which plugIn() points
    // at each new device, as a /dev/serial/by-id name is.
    void nameByLink()
    {
        m_link = std::make_unique<QTemporaryDir>();
        QFile::link(QString::fromStdString(pty->slavePath()), linkPath());
        name("ORVESSA_COM1", QFile::encodeName(linkPath()).toStdString());
    }
    // A device named for a port as the variable would name it ("ORVESSA_COM2").
    void name(const std::string &variable, const std::string &device) { m_names[variable] = device; }
    QString linkPath() const { return m_link ? m_link->filePath("converter") : QString(); }

    template <typename T = QWidget>
    T *control(const QString &name) const
    {
        return m_program->form1.findChild<T *>(name);
    }
    void click(const QString &name) const { control<QAbstractButton>(name)->click(); }
    // Types the settings into ComBaudText and picks the first port, as a user
    // choosing the port again does.
    void selectPort(const QString &settings) const
    {
        control<QLineEdit>("ComBaudText")->setText(settings);
        auto *combo = control<QComboBox>("Combo1");
        combo->setCurrentIndex(0);
        emit combo->activated(0);
    }
    QString comPanel() const { return statusPanel(*control<QStatusBar>("StatusBar1"), kComPanelKey)->text(); }
    QString notice() const { return statusPanel(*control<QStatusBar>("StatusBar1"), kNoticePanelKey)->text(); }
    QString noticeToolTip() const { return statusPanel(*control<QStatusBar>("StatusBar1"), kNoticePanelKey)->toolTip(); }
    QString cell(int row, int col) const { return m_program->gridModel.data(m_program->gridModel.index(row, col)).toString(); }
    ListStore &list1() { return m_program->list1; }
    ListStore &list2() { return m_program->list2; }
    Program &program() { return *m_program; }
    SerialPortComm &comm() { return m_system.comm; }
    // Runs the event loop until the main window is on the screen, or for two seconds at most.
    bool waitUntilExposed() { return QTest::qWaitForWindowExposed(&m_program->form1, 2000); }

    // Plays bytes on the wire beside the event loop, which must drain the
    // terminal for the writes to go on, until done() holds.
    bool send(std::string_view bytes, const std::function<bool()> &done)
    {
        bool written = true;
        std::thread writer([&] { written = pty->writeAll(bytes); });
        QDeadlineTimer deadline(kWait);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        writer.join();
        return written && done();
    }

    // Runs the event loop, so the port writes, until the wire holds n bytes.
    std::string readWire(size_t n)
    {
        using namespace std::chrono_literals;
        QDeadlineTimer deadline(kWait);
        while (m_wire.size() < n && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pty->readSome(m_wire, 5ms);
        }
        return m_wire;
    }

    // The first message box shown, for a run to report; empty while none was.
    std::string firstMessage() const { return feedback.messages.empty() ? std::string() : feedback.messages[0]; }

    std::unique_ptr<sim::PtyPair> pty;
    RecordingFeedback feedback;

private:
    std::map<std::string, std::string> m_names;
    std::unique_ptr<QTemporaryDir> m_link;
    SystemParts m_system {{}, [this](const std::string &variable) {
                              const auto named = m_names.find(variable);
                              return named == m_names.end() ? std::string() : named->second;
                          }};
    std::unique_ptr<Program> m_program;
    std::string m_wire;
};

} // namespace orvessa
