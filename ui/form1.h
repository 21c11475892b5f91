#pragma once

#include "common/elapsedstamp.h"
#include "common/portnumbers.h"
#include "lists/listsavejob.h"
#include "ui/copyrows.h"
#include "ui/form1layout.h"

#include <QWidget>

#include <vector>

class QAbstractItemModel;

namespace orvessa {

class CommControl;
class Form2;
class Overview;
class GridModel;
class ScreenTicker;
class ListStore;
class NoticePanel;
class PortDevices;
class ReceivePath;
class SerialLink;
class UserFeedback;

// What the main window works with; made in Program and lent to the window.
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

// The logic the main window's handlers forward to, made in Program over the
// window's captions once the window exists, and lent to it then.
struct Form1Core {
    ReceivePath &receive;
    NoticePanel &notices;
    SerialLink &link;
    ListSaveJob &saveJob;
    PortNumbers &portNumbers;
};

// The main window: the port, the receive views, the filter and the message table.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(const Form1Parts &parts, QWidget *parent = nullptr);
    // Wires the controls to the core and loads the window, as at start-up.
    void attach(const Form1Core &core);

    const Form1Layout &controls() const { return m_ui; }
    // Lets the bus overview see every line and send, and reach it by its
    // button cmdOverview and Ctrl+B.
    void attachOverview(Overview &overview);
    // A further window of this one's: it closes when this one does.
    void ownWindow(QWidget &window) { m_owned.push_back(&window); }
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
    void showPortDescriptions();
    void onCommand4Clicked();
    void onCommand3Clicked();
    void onOption2Clicked();
    void onBClearClicked();
    void onBExitClicked();
    void onCommand1Clicked();
    void onCommand2Clicked();
    void onCmdSaveClicked();
    void onSaveFinished(const SaveProgress &progress, const ListSaveOutcome &saved);
    void onListStoppedGrowing(int list, const std::string &why);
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
    std::vector<QWidget *> m_owned;
    UserFeedback &m_feedback;
    PortDevices &m_ports;
    QString m_saveFolder;
    QWidget *m_combo1Popup = nullptr;

    // Lent by attach().
    ReceivePath *m_receive = nullptr;
    NoticePanel *m_notices = nullptr;
    SerialLink *m_link = nullptr;
    ListSaveJob *m_saveJob = nullptr;
    PortNumbers *m_portNumbers = nullptr;
};

} // namespace orvessa
