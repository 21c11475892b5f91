#pragma once

#include "common/elapsedstamp.h"
#include "common/noticerecord.h"
#include "common/portnumbers.h"
#include "common/screentick.h"
#include "receive/receivepath.h"
#include "receive/listsavejob.h"
#include "serial/returnwatch.h"
#include "serial/seriallink.h"
#include "serial/wallclock.h"
#include "transmit/qtticktimer.h"
#include "ui/copyrows.h"
#include "ui/form1layout.h"
#include "ui/widgetviews.h"

#include <QTimer>
#include <QWidget>

class QAbstractItemModel;

namespace orvessa {

class CommControl;
class Form2;
class Overview;
class GridModel;
class ScreenTicker;
class ListStore;
class PortDevices;

// What the main window works with; made in main() and lent to the window.
struct Form1Parts {
    CommControl &comm;
    ElapsedStamp &stamp;
    ScreenTicker &ticker; // shared by the views of what is received
    GridModel &gridModel;
    ListStore &list1;
    QAbstractItemModel &list1Model;
    ListStore &list2;
    QAbstractItemModel &list2Model;
    Form2 &form2;
    UserFeedback &feedback;
    PortDevices &ports;
    QString saveFolder;
};

// The main window: the port, the receive views, the filter and the message table.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(const Form1Parts &parts, QWidget *parent = nullptr);

    const Form1Layout &controls() const { return m_ui; }
    // Lets the bus overview see every line and send, and reach it by its
    // button cmdOverview and Ctrl+B.
    void attachOverview(Overview &overview);
    // A notice of the overview's capture, export, recording or replay.
    void showOverviewNotice(const QString &text) { setNotice(text); }
    // Why the capture stopped, kept with every notice until its clear; empty then.
    void setCaptureStop(const QString &why);
    // The DPI the layout's twips were converted with.
    double logicalDpi() const { return m_logicalDpi; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void connectControls();
    int selectedPortIndex() const;

    void onMSComm1OnComm();
    void onCombo1Click(int index);
    void onCombo1DropDown();
    void onCombo1TextEntered();
    void takeTypedPort();
    void showTypedPortNotice(const QString &text);
    void showPortDescriptions();
    void onCommand4Clicked();
    void onCommand3Clicked();
    void onOption2Clicked();
    void onBClearClicked();
    void onBExitClicked();
    void onCommand1Clicked();
    void onCommand2Clicked();
    void onCmdSaveClicked();
    void onSaveFinished(const SaveProgress &progress, const Result<Done, ListSaveError> &saved);
    void onListStoppedGrowing(int list, const std::string &why);
    void onListGrewAgain(int list);
    void setNotice(const QString &text);
    void showSendNotice();
    void onSmdSendCANMsgClicked();
    void onForm2Unloaded();
    void onForm2SendNotice(const QString &notice);
    void onForm2PeriodicNotice(const QString &notice);
    void onCmdOverviewClicked();
    void onListCheckChanged();
    void showCopyNotice(const CopiedRows &rows);
    void onFilterChanged();
    void showFilterNotice(bool noneTicked);
    void onCANIdTxtGotFocus(int index);
    bool onCANIdTxtKeyPress(int index, QKeyEvent *event);
    void onChkAllIdGotFocus();
    void onChkCANIdTxtGotFocus(int index);

    double m_logicalDpi = 96.0;
    Form1Layout m_ui;
    bool m_placed = false;

    CommControl &m_comm;
    GridModel &m_gridModel;
    ListStore &m_list1;
    ListStore &m_list2;
    Form2 &m_form2;
    Overview *m_overview = nullptr;
    UserFeedback &m_feedback;
    PortDevices &m_ports;
    QString m_saveFolder;
    QWidget *m_combo1Popup = nullptr;

    PortNumbers m_portNumbers{};

    PerTickCaption m_label2Caption;
    LabelCaption m_comPanel;
    ButtonCaption m_command4Caption;
    ButtonCaption m_command3Caption;

    ReceivePath m_receive;
    FunctionCaption m_noticeCaption;
    ToolTipCaption m_noticeToolTip;
    NoticeRecord m_notices;
    QtTickTimer m_watchTimer;
    SystemWallClock m_wallClock;
    ReturnWatch m_watch;
    SerialLink m_link;
    ListSaveJob m_saveJob;
    // Why List1 and List2 stopped growing, empty while they grow.
    QStringList m_stops{QString(), QString(), QString()}; // List1, List2, the capture
    // Said for as long as no identifier filter box is ticked.
    QString m_filterNotice;
    // Refused sends, as the send window last told of them.
    QString m_sendNotice;
    QTimer m_sendNoticeTick;
    bool m_showingSendNotice = false;
    bool m_showingPeriodicNotice = false;
};

} // namespace orvessa
