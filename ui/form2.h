#pragma once

#include "common/commcontrol.h"
#include "common/userfeedback.h"
#include "transmit/fieldrules.h"
#include "ui/form2controls.h"
#include "ui/framerepaints.h"
#include "ui/sentlogview.h"
#include "transmit/framesender.h"
#include "transmit/periodicsender.h"
#include "common/ticktimer.h"

#include <QWidget>

#include <memory>

class QKeyEvent;

namespace orvessa {

// The send window: frame fields or a free text, single and periodic sending,
// and the log of sent lines.
class Form2 : public QWidget {
    Q_OBJECT
public:
    // Paced by two timers: one for the ticks, one for how long an edited
    // interval has stayed unchanged.
    Form2(CommControl &comm, UserFeedback &feedback, TickTimer &timer, TickTimer &settleTimer,
          QWidget *parent = nullptr);
    ~Form2() override;

    // The main window this one stays above while both are open. Both stay
    // usable: the owner is not blocked.
    void setOwner(QWidget &owner) { m_owner = &owner; }
    // Loads the window if it is not loaded, then shows it above its owner.
    void open();
    // Stops the timer, tells the main window, hides the window.
    void unload();
    bool isLoaded() const { return m_loaded; }
    // Told of every line this window sends and every send refused.
    void setSendWatcher(SendWatcher &watcher) { m_sender.setWatcher(&watcher); }

signals:
    void unloaded();
    // What the main window's notice panel is to say of refused sends;
    // empty when there are none (any more) to tell of.
    void sendNotice(const QString &notice);
    // Why periodic sending sends nothing, or not at the pace shown; empty
    // when it sends as shown or is off.
    void periodicNotice(const QString &notice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void keepAboveOwner();
    void connectControls();
    int fieldIndex(const QObject *object) const;
    FieldTexts fieldTexts() const;
    void setRunning(bool running);
    bool sendOnce();
    void forgetRefusals();
    void updatePeriodicNotice();

    void onCANParaChange(int index);
    bool onCANParaKeyPress(int index, QKeyEvent *event);
    void onCANParaGotFocus(int index, Qt::FocusReason reason);
    void onCANParaLostFocus(int index);
    bool onCANParaMousePress(int index);
    void onCANParaReturn(int index);
    void onSendCANMsgReturn();
    void onEscape();
    void onCANChkBoxClick();
    void onSendCmdClicked();
    void onClearCmdClicked();
    void onCommand1Clicked();
    void onAutoCmdClicked();
    void onStopCmdClicked();
    void onIntervalValChange();
    void onIntervalValEditingFinished();
    void onTimer1Timer();

    UserFeedback &m_feedback;
    TickTimer &m_timer;
    FrameSender m_sender;
    PeriodicSender m_periodic;
    ZeroPad m_zeroPad;
    Form2Controls m_ui;
    std::unique_ptr<SentLogView> m_log;
    FrameRepaints m_repaints {this};
    QWidget *m_owner = nullptr;
    bool m_loaded = false;
    int m_enteredField = -1; // the field the user is in, across visits to other windows
    QString m_periodicNotice;   // as last told

};

} // namespace orvessa
