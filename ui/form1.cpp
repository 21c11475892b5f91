/*
 * Ties the main window's controls to the receiving, port, saving and notice logic it is lent. The
 * constructor builds the controls and sets their models; attach then stores the core's pointers,
 * connects the signals and loads the starting state, in that order. After that a control's signal
 * runs a handler, which copies the control's state into the receive options or filter, or forwards
 * the click to the link, a list or the save job. Results come back through callbacks and signals
 * and mostly end as text in the notice panel. Focus and key events of the filter boxes, and the
 * port list's drop-down, arrive through eventFilter.
 */
#include "ui/form1.h"

#include "common/noticepanel.h"
#include "common/twips.h"
#include "grid/gridmodel.h"
#include "receive/filterrules.h"
#include "receive/receivepath.h"
#include "serial/portdevices.h"
#include "serial/seriallink.h"
#include "ui/form2.h"
#include "ui/fonts.h"
#include "lists/listnotices.h"
#include "lists/listsaver.h"
#include "lists/savefolder.h"
#include "ui/overview.h"
#include "ui/twipsplacer.h"
#include "ui/gridview.h"
#include "ui/linelistview.h"
#include "ui/statusbar.h"
#include "ui/typedport.h"
#include "ui/windowbasics.h"
#include "ui/windowicon.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

namespace orvessa {

namespace {

// Size of the client area in twips, 1440 to the inch. At 96 DPI a pixel is 15 twips, which gives
// 726 by 584 pixels.
constexpr int kClientWidthTwips = 10890;
constexpr int kClientHeightTwips = 8760;

} // namespace

// Members are initialised in the order the class declares them: m_logicalDpi has to stay declared
// before m_ui, since build converts every position with it. The references point to objects of the
// caller, which must outlive the window.
Form1::Form1(const Form1Parts &parts, QWidget *parent)
    : QWidget(parent),
      m_logicalDpi(screen()->logicalDotsPerInch()),
      m_ui(Form1Layout::build(*this, m_logicalDpi, parts.ticker)),
      m_comm(parts.comm),
      m_gridModel(parts.gridModel),
      m_list1(parts.list1),
      m_list2(parts.list2),
      m_form2(parts.form2),
      m_feedback(parts.feedback),
      m_ports(parts.ports),
      m_saveFolder(parts.saveFolder)
{
    setObjectName("Form1");
    setWindowTitle("Orvessa v1.02");
    setWindowIcon(orvessaWindowIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Controls without a font of their own take the window's.
    setFont(layoutFont(LayoutFamily::SansSerif, 8.25));
    setFixedSize(twipsToPixels(kClientWidthTwips, m_logicalDpi), twipsToPixels(kClientHeightTwips, m_logicalDpi));

    attachGridModel(*m_ui.Grid1, &m_gridModel);
    m_ui.List1->setModel(&parts.list1Model);
    m_ui.List2->setModel(&parts.list2Model);
    // Lines are copied several at a time, as the table's rows are.
    for (QListView *list : {m_ui.List1, m_ui.List2})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A typed text is a way to name a port, never a new list entry.
    m_ui.Combo1->setInsertPolicy(QComboBox::NoInsert);

    letEnterPressButtons(*this);
}

// To be called once, before the window is used: until then the core pointers are null and the
// handlers that follow them cannot run. The pointers come first because load already calls
// handlers that use them.
void Form1::attach(const Form1Core &core)
{
    m_receive = &core.receive;
    m_notices = &core.notices;
    m_link = &core.link;
    m_saveJob = &core.saveJob;
    m_portNumbers = &core.portNumbers;
    connectControls();
    load();
}

void Form1::load()
{
    // Ports count from 1 and entries from 0, so entry 0 reads "    COM1" and maps to port 1. The
    // leading spaces are part of the entry's text and matter to selectedPortIndex.
    for (int n = 1; n <= kPortCount; ++n) {
        m_ui.Combo1->addItem(QString::fromLatin1("    COM" + portNumberText(n)));
        (*m_portNumbers)[size_t(n - 1)] = uint8_t(n);
    }
    m_ports.refresh();
    showPortDescriptions();
    // Setting the index in code does not emit activated, so the handler is called by hand to tell
    // the link of the first port.
    m_ui.Combo1->setCurrentIndex(0);
    onCombo1Click(0);
    showFilePath(*m_ui.StatusBar1, QDir::toNativeSeparators(m_saveFolder));
    m_receive->table().onClearEnabled = [this] { m_ui.bClear->setEnabled(true); };
    m_receive->reset();
}

void Form1::connectControls()
{
    // A plain callback, not a Qt connection: nothing detaches it when the window is destroyed, so
    // the control must not call it after that. The same holds for the list callbacks below.
    m_comm.onComm = [this] { onMSComm1OnComm(); };

    connect(&m_gridModel, &GridModel::topRowChanged, this,
            [this](int row) { scrollGridToTopRow(*m_ui.Grid1, row); });
    connect(&m_gridModel, &GridModel::colWidthChanged, this,
            [this](int col, int twips) { setGridColumnWidth(*m_ui.Grid1, col, twips, m_logicalDpi); });

    // The activated signal comes from the user's choice only, so takeTypedPort can set the index
    // without the link being told of a new port.
    connect(m_ui.Combo1, &QComboBox::activated, this, &Form1::onCombo1Click);
    // The line edit exists because the layout made the combo box editable; otherwise lineEdit
    // would return null.
    connect(m_ui.Combo1->lineEdit(), &QLineEdit::returnPressed, this, &Form1::onCombo1TextEntered);
    // The list's popup exists from here on; its showing is the drop-down.
    m_combo1Popup = m_ui.Combo1->view()->window();
    m_combo1Popup->installEventFilter(this);
    connect(m_ui.Command4, &QPushButton::clicked, this, &Form1::onCommand4Clicked);
    connect(m_ui.Command3, &QPushButton::clicked, this, &Form1::onCommand3Clicked);
    // Changing the choice toggles two buttons, one off and one on. Only the one switched on goes
    // further, so the table is told once per change.
    for (QRadioButton *option : m_ui.Option2)
        connect(option, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                onOption2Clicked();
        });
    connect(m_ui.bClear, &QPushButton::clicked, this, &Form1::onBClearClicked);
    connect(m_ui.bExit, &QPushButton::clicked, this, &Form1::onBExitClicked);
    connect(m_ui.Command1, &QPushButton::clicked, this, &Form1::onCommand1Clicked);
    connect(m_ui.Command2, &QPushButton::clicked, this, &Form1::onCommand2Clicked);
    connect(m_ui.cmdSave, &QPushButton::clicked, this, &Form1::onCmdSaveClicked);
    connect(m_ui.smdSendCANMsg, &QPushButton::clicked, this, &Form1::onSmdSendCANMsgClicked);
    connect(&m_form2, &Form2::unloaded, this, &Form1::onForm2Unloaded);
    connect(&m_form2, &Form2::sendNotice, this, &Form1::onForm2SendNotice);
    connect(&m_form2, &Form2::periodicNotice, this, &Form1::onForm2PeriodicNotice);

    // Progress replaces the panel's text as the file is written; the closing message comes from
    // onSaveFinished.
    connect(m_saveJob, &ListSaveJob::progressed, this,
            [this](const SaveProgress &progress) { m_notices->show(savingNotice(progress).toStdString()); });
    connect(m_saveJob, &ListSaveJob::finished, this, &Form1::onSaveFinished);
    m_list1.onStoppedGrowing = [this](const std::string &why) { onListStoppedGrowing(0, why); };
    m_list2.onStoppedGrowing = [this](const std::string &why) { onListStoppedGrowing(1, why); };
    m_list1.onGrewAgain = [this] { m_notices->listGrewAgain(0); };
    m_list2.onGrewAgain = [this] { m_notices->listGrewAgain(1); };

    const auto copied = [this](const CopiedRows &rows) { showCopyNotice(rows); };
    // The table's model row 0 holds its header texts.
    addCopyActions(*m_ui.Grid1, 1, true, copied);
    addCopyActions(*m_ui.List1, 0, false, copied);
    addCopyActions(*m_ui.List2, 0, false, copied);

    // The toggled signal also fires when code changes a box, not just on a click. The focus
    // handlers below count on that for the filter boxes, whose changes reach the filter through
    // onFilterChanged.
    for (QCheckBox *box : {m_ui.Check1, m_ui.Check2, m_ui.chkTimeStamp, m_ui.chkInsertDataOnTop, m_ui.chkFixData})
        connect(box, &QCheckBox::toggled, this, &Form1::onListCheckChanged);
    for (QCheckBox *box : {m_ui.chkAllId, m_ui.chkCANIdTxt[0], m_ui.chkCANIdTxt[1]}) {
        connect(box, &QCheckBox::toggled, this, &Form1::onFilterChanged);
        box->installEventFilter(this);
    }
    for (QLineEdit *edit : m_ui.CANIdTxt) {
        connect(edit, &QLineEdit::textChanged, this, &Form1::onFilterChanged);
        edit->installEventFilter(this);
    }
}

// Sees events before the watched widget does. Returning true withholds the event from it, which
// happens only for filter keys that onCANIdTxtKeyPress has dealt with; focus and show events are
// observed and passed on.
bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_combo1Popup && event->type() == QEvent::Show)
        onCombo1DropDown();
    if (event->type() == QEvent::FocusIn) {
        for (int k = 0; k < 2; ++k) {
            if (watched == m_ui.CANIdTxt[size_t(k)])
                onCANIdTxtGotFocus(k);
            else if (watched == m_ui.chkCANIdTxt[size_t(k)])
                onChkCANIdTxtGotFocus(k);
        }
        if (watched == m_ui.chkAllId)
            onChkAllIdGotFocus();
    } else if (event->type() == QEvent::KeyPress) {
        for (int k = 0; k < 2; ++k)
            if (watched == m_ui.CANIdTxt[size_t(k)])
                return onCANIdTxtKeyPress(k, static_cast<QKeyEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::showEvent(QShowEvent *event)
{
    // Placed on the first show, when the platform window exists and can tell its frame.
    if (!m_placed) {
        // Later shows skip the centring, so a window the user has moved stays where it was put.
        m_placed = true;
        centreOnScreen(*this);
    }
    QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The send window cannot work without this window's port, so it goes too.
    if (m_form2.isLoaded())
        m_form2.unload();
    // The pointers are borrowed: each window added by ownWindow has to exist until this one has
    // closed.
    for (QWidget *window : m_owned)
        window->close();
    if (m_overview)
        m_overview->hide();
    // The link is told last, once the send window that uses the port has been unloaded.
    m_link->onForm1Unload();
    event->accept();
}

// Returns the entry's index, or -1 when the text matches none. The match covers the whole text, so
// "COM3" typed without the entry's leading spaces gives -1 and goes through takeTypedPort.
int Form1::selectedPortIndex() const
{
    // The text field is editable: a text that is no entry selects nothing.
    return m_ui.Combo1->findText(m_ui.Combo1->currentText(), Qt::MatchExactly);
}

void Form1::onMSComm1OnComm()
{
    m_receive->onComm(m_comm);
}

void Form1::onCombo1Click(int index)
{
    // The settings field is read anew at each choice, so an edit made there since the last one is
    // passed along.
    m_link->onCombo1Click(index, m_ui.ComBaudText->text().toStdString());
}

void Form1::onCombo1DropDown()
{
    // A converter plugged in since shows up; what each entry already
    // stood for stays.
    m_ports.refresh();
    showPortDescriptions();
}

void Form1::onCombo1TextEntered()
{
    // An entry's text selects that entry, as the list itself does.
    if (selectedPortIndex() < 0)
        takeTypedPort();
}

// Reads the typed text as a device for the port currently chosen, not as a new choice of port. If
// a device was named, it is stored under that port number and the entries are described afresh.
// The notice is shown in either case.
void Form1::takeTypedPort()
{
    const int port = m_comm.commPort();
    const TypedPort typed = readTypedPort(m_ui.Combo1->currentText(), port, m_comm.isOpen());
    if (!typed.device.empty()) {
        m_ports.nameDevice(port, typed.device);
        m_ports.refresh();
        showPortDescriptions();
    }
    // Port 3 is entry 2. The field gets the entry's own text back, so that selectedPortIndex finds
    // the entry again; onCommand4Clicked relies on this right after the call.
    m_ui.Combo1->setCurrentIndex(port - 1);
    m_ui.Combo1->setEditText(m_ui.Combo1->itemText(port - 1));
    m_notices->show(typed.notice.toStdString());
}

void Form1::showPortDescriptions()
{
    // Entries that stand for no device are greyed, their text unchanged, and stay selectable.
    const QBrush grey = m_ui.Combo1->palette().brush(QPalette::Disabled, QPalette::Text);
    for (int n = 1; n <= kPortCount; ++n) {
        m_ui.Combo1->setItemData(n - 1, QString::fromStdString(m_ports.description(n)), Qt::ToolTipRole);
        // An empty QVariant removes the grey again, so an entry whose device has appeared since
        // the last refresh returns to the normal colour.
        m_ui.Combo1->setItemData(n - 1, m_ports.hasDevice(n) ? QVariant() : QVariant(grey), Qt::ForegroundRole);
    }
}

void Form1::onCommand4Clicked()
{
    // A typed text is taken first, as Return would have taken it.
    if (selectedPortIndex() < 0)
        takeTypedPort();
    // Taken before the click, which may open or close the port. Closed before and open after
    // counts as opened; every other outcome, a failed opening (closed, then still closed)
    // included, is reported to the overview as a broken line.
    const bool wasOpen = m_comm.isOpen();
    m_link->onCommand4Click(selectedPortIndex());
    if (m_overview) {
        if (!wasOpen && m_comm.isOpen())
            m_overview->portOpened();
        else
            m_overview->lineBroken();
    }
}

void Form1::onCommand3Clicked()
{
    m_link->onCommand3Click();
}

void Form1::onOption2Clicked()
{
    // The base is stored first, so that the table already finds the new one when it is told of the
    // change.
    m_receive->options().base = m_ui.Option2[1]->isChecked() ? DisplayBase::Hex : DisplayBase::Dec;
    m_receive->table().onOption2Click();
}

void Form1::onBClearClicked()
{
    m_receive->table().onBClearClick();
}

void Form1::onBExitClicked()
{
    // The closeEvent that follows checks isLoaded again, so a send window unloaded here is not
    // unloaded twice.
    if (m_form2.isLoaded())
        m_form2.unload();
    close();
}

void Form1::onCommand1Clicked()
{
    m_list1.clear();
}

void Form1::onCommand2Clicked()
{
    m_list2.clear();
}

// Makes the folder, then hands a snapshot of List2 to the save job. If the folder cannot be made,
// nothing is started. If start returns false, an earlier save is still running: this click saves
// nothing and the notice gives that save's progress.
void Form1::onCmdSaveClicked()
{
    // A folder of the user's own is made at the first save, not at start-up.
    if (const Result<Done, QString> made = makeSaveFolder(m_saveFolder); !made.ok()) {
        m_feedback.messageBox(made.error().toStdString());
        return;
    }
    // The list as it stands at the click; reception goes on while it is written.
    if (!m_saveJob->start(ListSaver(m_saveFolder), m_list2.snapshot(), QDateTime::currentDateTime()))
        m_notices->show(stillSavingNotice(m_saveJob->progress()).toStdString());
}

// A success is recorded in the panel with the final progress. A failure first puts the panel back
// to idle, so the last progress text does not stay behind the message box.
void Form1::onSaveFinished(const SaveProgress &progress, const ListSaveOutcome &saved)
{
    if (saved.ok()) {
        m_notices->record(savedNotice(progress).toStdString());
        return;
    }
    m_notices->showIdle();
    m_feedback.messageBox(saved.error().message().toStdString());
}

// The number is 0 for List1 and 1 for List2, the same that listGrewAgain is given, so the notice
// of one list can be withdrawn without touching the other's.
void Form1::onListStoppedGrowing(int list, const std::string &why)
{
    const ListStore &store = list == 0 ? m_list1 : m_list2;
    m_notices->listStopped(size_t(list), stoppedGrowingNotice(list == 0 ? "List1" : "List2", store.count(), why).toStdString());
}

void Form1::onSmdSendCANMsgClicked()
{
    // Stays disabled while the send window is loaded; onForm2Unloaded enables it again.
    m_ui.smdSendCANMsg->setEnabled(false);
    m_form2.open();
}

// Needs attach to have run, as it goes through m_receive. The overview gets the live filter by
// reference from the receive path, and is set as watcher of both the received lines and the sends.
// The button and shortcut are made only here, so onCmdOverviewClicked never meets a null
// m_overview.
void Form1::attachOverview(Overview &overview)
{
    m_overview = &overview;
    overview.setOwner(*this);
    overview.setGridFilter(m_receive->filter());
    m_receive->assembler().setWatcher(&overview);
    m_form2.setSendWatcher(overview);
    // In the free space between the table's frame and the lists, clear of every control there.
    auto *button = TwipsPlacer(m_logicalDpi).captioned<QPushButton>(this, "cmdOverview", {5565, 5070, 1695, 420},
                                                                     "Bus Overview", layoutFont(LayoutFamily::SansSerif, 8.25));
    connect(button, &QPushButton::clicked, this, &Form1::onCmdOverviewClicked);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
    connect(shortcut, &QShortcut::activated, this, &Form1::onCmdOverviewClicked);
}

void Form1::onCmdOverviewClicked()
{
    m_overview->open();
}

void Form1::onForm2Unloaded()
{
    m_ui.smdSendCANMsg->setEnabled(true);
}

void Form1::onForm2SendNotice(const QString &notice)
{
    m_notices->sendsRefused(notice.toStdString());
}

void Form1::onForm2PeriodicNotice(const QString &notice)
{
    m_notices->showPeriodic(notice.toStdString());
}

void Form1::showCopyNotice(const CopiedRows &rows)
{
    // A whole copy leaves the panel's present text alone; only one cut short by a limit is
    // announced.
    if (!rows.complete())
        m_notices->show(copiedNotice(rows).toStdString());
}

// Serves all five boxes and reads each of them every time, so it need not know which one changed.
void Form1::onListCheckChanged()
{
    ReceiveOptions &options = m_receive->options();
    options.list1View = m_ui.Check1->isChecked();
    options.list2View = m_ui.Check2->isChecked();
    options.timeStamp = m_ui.chkTimeStamp->isChecked();
    options.insertOnTop = m_ui.chkInsertDataOnTop->isChecked();
    options.fixData = m_ui.chkFixData->isChecked();
}

// Copies the boxes into the filter in full on each change, ticks and texts alike. The boxes are
// thus the source: a value written into the filter elsewhere lasts only until the next change
// here.
void Form1::onFilterChanged()
{
    FilterSettings &filter = m_receive->filter();
    filter.allId = m_ui.chkAllId->isChecked();
    for (size_t k = 0; k < 2; ++k) {
        filter.idChecked[k] = m_ui.chkCANIdTxt[k]->isChecked();
        filter.idText[k] = m_ui.CANIdTxt[k]->text().toLatin1().toStdString();
    }
    showFilterNotice(filterMode(filter) == kFilterOff);
}

void Form1::showFilterNotice(bool noneTicked)
{
    // Tabbing through the filter boxes can untick them all; the table then
    // stops without any other sign.
    m_notices->filterNotice(noneTicked ? "No identifier filter ticked: the table shows and counts no frames" : "");
}

void Form1::onCANIdTxtGotFocus(int index)
{
    // Queued: a mouse click places the cursor after the focus arrives.
    QLineEdit *edit = m_ui.CANIdTxt[size_t(index)];
    // The edit is also the timer's context object, so the call is dropped should the edit be
    // destroyed first.
    QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
}

// Returns true when the key is used up and the box must not see it. Keys that type no character
// pass through. A verdict of 0 swallows the key, an unchanged code lets the box insert it, and a
// changed one is inserted here instead: were "a" to come back as "A", the box would receive "A"
// and the original key would be withheld.
bool Form1::onCANIdTxtKeyPress(int index, QKeyEvent *event)
{
    if (!isTypedCharacter(*event))
        return false;
    const QString text = event->text();
    const KeyVerdict verdict = filterIdKeyPress(text.at(0).unicode());
    if (verdict.beep)
        m_feedback.beep();
    if (verdict.code == 0)
        return true;
    if (verdict.code != text.at(0).unicode()) {
        m_ui.CANIdTxt[size_t(index)]->insert(QString(QChar(verdict.code)));
        return true;
    }
    return false;
}

void Form1::onChkAllIdGotFocus()
{
    // Worked out on a copy: each box set raises onFilterChanged, which reads the boxes back.
    FilterSettings wanted = m_receive->filter();
    allIdGotFocus(wanted);
    // With both boxes ticked and both to be cleared, unticking the first makes onFilterChanged
    // read the second as still ticked. The copy keeps the wanted value for the second pass.
    for (size_t k = 0; k < 2; ++k)
        m_ui.chkCANIdTxt[k]->setChecked(wanted.idChecked[k]);
}

void Form1::onChkCANIdTxtGotFocus(int)
{
    FilterSettings wanted = m_receive->filter();
    idCheckGotFocus(wanted);
    // If this changes the box, onFilterChanged writes the new state to the filter; if not, no
    // signal is sent and the filter stays as it is.
    m_ui.chkAllId->setChecked(wanted.allId);
}

} // namespace orvessa
