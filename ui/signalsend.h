#pragma once

#include "common/commcontrol.h"
#include "common/framewatch.h"
#include "dbc/dbcdatabase.h"
#include "dbc/signaldraft.h"
#include "transmit/framesender.h"
#include "transmit/periodicsender.h"
#include "common/ticktimer.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace orvessa {

// Sending by signal: a loaded message picked by name, a physical value typed
// for each of its signals, the bytes they encode to shown as they change,
// and the frame sent once or periodically through the same checks and the
// same bounded port as the send window, with its own timer and count.
class SignalSend final : public QWidget {
    Q_OBJECT
public:
    enum Column { Signal, Value, Unit, Range, Raw, Note, ColumnCount };

    // timer paces periodic sending; settleTimer measures how long an edited
    // interval has stayed unchanged.
    SignalSend(CommControl &comm, const DbcDatabase &database, TickTimer &timer, TickTimer &settleTimer);
    ~SignalSend() override;

    void setOwner(QWidget &owner) { m_owner = &owner; }
    void setSendWatcher(SendWatcher &watcher) { m_sender.setWatcher(&watcher); }
    void open();
    // The loaded files changed: the message list follows.
    void reloadMessages();

    // Sends refused by the busy line since the window opened.
    uint64_t refusedCount() const { return m_sender.refusedCount(); }
    const SignalDraft *draft() const { return m_draft.get(); }

signals:
    // What the Notice panel is to say of this window's refused sends.
    void sendNotice(const QString &notice);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectControls();
    void onSignalSendMessageChanged(int index);
    void onSignalSendSignalsChanged(QTableWidgetItem *item);
    void onSignalSendBaseChanged();
    void onSignalSendOnceClicked();
    void onSignalSendStartClicked();
    void onSignalSendStopClicked();
    void onSignalSendIntervalChanged();
    void onTimerTick();
    bool sendOnce();
    void showDraft();
    void showStatus(const QString &text);

    CommControl &m_comm;
    const DbcDatabase &m_database;
    TickTimer &m_timer;
    FrameSender m_sender;
    PeriodicSender m_periodic;
    QWidget *m_owner = nullptr;
    std::vector<const DbcMessage *> m_messages;
    std::unique_ptr<SignalDraft> m_draft;
    bool m_filling = false;

    QComboBox *m_message = nullptr;
    QTableWidget *m_signals = nullptr;
    QLineEdit *m_base = nullptr;
    QLabel *m_bytes = nullptr;
    QPushButton *m_once = nullptr;
    QLineEdit *m_interval = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace orvessa
