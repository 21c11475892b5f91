#pragma once

#include "serial/serialportcomm.h"
#include "sim/ptypair.h"
#include "tests/support/recorders.h"
#include "ui/program.h"
#include "ui/statusbar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <memory>
#include <thread>

namespace orvessa {

// Long enough for a megabyte through the sanitizer build; reached only when something is broken.
constexpr int kWait = 60000;

// The whole program on COM1, whose device is a pseudo-terminal that the
// test plays the converter on. Controls are found by their names.
class ProgramRig {
public:
    explicit ProgramRig(const QString &folder = QDir::tempPath(), const SpillSpace &listSpace = SpillSpace(QDir::tempPath()))
    {
        plugIn();
        m_program = std::make_unique<Program>(m_comm, m_clock, feedback, folder, listSpace);
        m_program->form1.show();
    }
    ~ProgramRig()
    {
        m_program.reset();
        qunsetenv("ORVESSA_COM1");
    }

    // A new device behind COM1, as when a converter is plugged in again.
    void plugIn()
    {
        pty = std::make_unique<sim::PtyPair>();
        qputenv("ORVESSA_COM1", QByteArray::fromStdString(pty->slavePath()));
    }

    template <typename T = QWidget>
    T *control(const QString &name) const
    {
        return m_program->form1.findChild<T *>(name);
    }
    void click(const QString &name) const { control<QAbstractButton>(name)->click(); }
    QString comPanel() const { return statusPanel(*control<QStatusBar>("StatusBar1"), kComPanelKey)->text(); }
    QString notice() const { return statusPanel(*control<QStatusBar>("StatusBar1"), kNoticePanelKey)->text(); }
    QString cell(int row, int col) const { return m_program->gridModel.data(m_program->gridModel.index(row, col)).toString(); }
    ListStore &list1() { return m_program->list1; }
    ListStore &list2() { return m_program->list2; }
    Program &program() { return *m_program; }
    SerialPortComm &comm() { return m_comm; }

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

    std::unique_ptr<sim::PtyPair> pty;
    RecordingFeedback feedback;

private:
    SteadyCounterClock m_clock;
    SerialPortComm m_comm;
    std::unique_ptr<Program> m_program;
    std::string m_wire;
};

} // namespace orvessa
