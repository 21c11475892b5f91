#include "ui/form2.h"

#include "ui/fonts.h"
#include "ui/windowbasics.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

namespace orvessa {

namespace {

QString nowText()
{
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

// Focus that goes to another window or a popup and comes back is no
// leaving or entering of a field.
bool leavesWindowOnly(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

Form2::Form2(CommControl &comm, UserFeedback &feedback, TickTimer &timer, TickTimer &settleTimer, QWidget *parent)
    // A dialog-kind window, which window systems keep above its owner.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_feedback(feedback)
    , m_timer(timer)
    , m_sender(comm)
    , m_periodic(m_timer, settleTimer)
{
    setObjectName("Form2");
    setWindowTitle("Send CAN Message");
    // Controls without a font of their own take the window's, as the main window's do.
    setFont(layoutFont(LayoutFamily::SansSerif, 8.25));
    m_ui = buildForm2Controls(this, screen()->logicalDotsPerInch());
    m_log = std::make_unique<SentLogView>(m_ui.sendCanMsgList);
    connect(&m_repaints, &FrameRepaints::aboutToRepaint, this, [this] { m_log->catchUp(); });
    letEnterPressButtons(*this);
    connectControls();
}

Form2::~Form2()
{
    m_periodic.settled = nullptr;
    m_periodic.stop();
    m_timer.onTick = nullptr;
    // The field loses the focus while the base class takes the window down,
    // when this window's handlers are gone.
    m_ui.intervalVal->disconnect(this);
}

void Form2::connectControls()
{
    for (int i = 0; i < kFieldCount; ++i) {
        QLineEdit *field = m_ui.canPara[size_t(i)];
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, i] { onCANParaChange(i); });
    }
    connect(m_ui.canChkBox, &QCheckBox::toggled, this, &Form2::onCANChkBoxClick);
    connect(m_ui.sendCmd, &QPushButton::clicked, this, &Form2::onSendCmdClicked);
    connect(m_ui.clearCmd, &QPushButton::clicked, this, &Form2::onClearCmdClicked);
    connect(m_ui.command1, &QPushButton::clicked, this, &Form2::onCommand1Clicked);
    connect(m_ui.autoCmd, &QPushButton::clicked, this, &Form2::onAutoCmdClicked);
    connect(m_ui.stopCmd, &QPushButton::clicked, this, &Form2::onStopCmdClicked);
    connect(m_ui.intervalVal, &QLineEdit::textChanged, this, &Form2::onIntervalValChange);
    // Emitted on Return and Enter and when the field loses the focus.
    connect(m_ui.intervalVal, &QLineEdit::editingFinished, this, &Form2::onIntervalValEditingFinished);
    connect(m_ui.sendCanMsg, &QLineEdit::returnPressed, this, &Form2::onSendCANMsgReturn);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &Form2::onEscape);
    m_timer.onTick = [this] { onTimer1Timer(); };
    m_periodic.settled = [this] { updatePeriodicNotice(); };
}

void Form2::open()
{
    // Taken before load(), which sets m_loaded; the second centring below depends on the earlier
    // state.
    const bool loading = !m_loaded;
    if (loading)
        load();
    keepAboveOwner();
    show();
    activateWindow();
    // The frame's size is known only once the window is shown.
    if (loading)
        centreOnScreen(*this);
}

void Form2::keepAboveOwner()
{
    // Owned, not a child: the window system keeps it above the owner, and
    // the owner's objects own nothing of it.
    QWindow *owner = m_owner ? m_owner->windowHandle() : nullptr;
    // Without an owner, or while the owner has no native window yet, the window opens with no
    // transient parent.
    if (!owner)
        return;
    // windowHandle() is null until the native window exists, and before the first show() nothing
    // else here creates it.
    create();
    windowHandle()->setTransientParent(owner);
}

void Form2::load()
{
    // Comes before the start values, because setting the interval text calls m_periodic again
    // through textChanged.
    m_periodic.reset();
    // Otherwise a field remembered from the last visit could count as still entered, and its text
    // would not be selected when the focus arrives.
    m_enteredField = -1;
    applyStartValues(m_ui);
    m_loaded = true;

    centreOnScreen(*this);
    m_zeroPad.fill();
    for (QLineEdit *field : m_ui.canPara)
        field->setEnabled(true);
    m_ui.canChkBox->setChecked(true);
    m_ui.sendCanMsg->setEnabled(false);
    forgetRefusals();
    // Follows the start values, whose setText() calls have already run fieldChanged() on the
    // sender.
    m_sender.reset();
    m_ui.canPara[kIdField]->setFocus(Qt::OtherFocusReason);
}

void Form2::unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    m_periodic.stop();
    updatePeriodicNotice();
    m_repaints.setPaced(false);
    emit unloaded();
    hide();
}

void Form2::closeEvent(QCloseEvent *event)
{
    unload();
    event->accept();
}

int Form2::fieldIndex(const QObject *object) const
{
    for (int i = 0; i < kFieldCount; ++i)
        if (m_ui.canPara[size_t(i)] == object)
            return i;
    return -1;
}

FieldTexts Form2::fieldTexts() const
{
    FieldTexts texts;
    for (int i = 0; i < kFieldCount; ++i)
        texts[size_t(i)] = toWireBytes(m_ui.canPara[size_t(i)]->text());
    return texts;
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    const int index = fieldIndex(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return onCANParaKeyPress(index, static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
        return onCANParaMousePress(index);
    case QEvent::FocusIn:
        if (m_enteredField != index) {
            m_enteredField = index;
            onCANParaGotFocus(index, static_cast<QFocusEvent *>(event)->reason());
        }
        break;
    case QEvent::FocusOut:
        if (!leavesWindowOnly(static_cast<QFocusEvent *>(event)->reason())) {
            m_enteredField = -1;
            onCANParaLostFocus(index);
        }
        break;
    default:
        break;
    }
    return false;
}

void Form2::onCANParaChange(int index)
{
    m_sender.fieldChanged(index, fieldTexts());
}

bool Form2::onCANParaKeyPress(int index, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        onCANParaReturn(index);
        return true;
    }
    if (!isTypedCharacter(*event))
        return false;
    const TypedText typed = filterTyped(index, event->text());
    if (typed.refused)
        m_feedback.beep();
    if (typed.text == event->text())
        return false;
    if (!typed.text.isEmpty()) {
        QKeyEvent replaced(QEvent::KeyPress, event->key(), event->modifiers(), typed.text,
                           event->isAutoRepeat(), ushort(event->count()));
        QCoreApplication::sendEvent(m_ui.canPara[size_t(index)], &replaced);
    }
    return true;
}

void Form2::onCANParaGotFocus(int index, Qt::FocusReason reason)
{
    QLineEdit *field = m_ui.canPara[size_t(index)];
    field->selectAll();
    // The press that gave the focus places the caret after this; select again once it is done.
    if (reason == Qt::MouseFocusReason)
        QTimer::singleShot(0, field, &QLineEdit::selectAll);
}

// The field to change comes from change.field and need not be the one just left. A negative value
// means nothing to do.
void Form2::onCANParaLostFocus(int index)
{
    const LeaveChange change = normaliseOnLeave(index, fieldTexts(), m_zeroPad);
    if (change.field < 0)
        return;
    QLineEdit *field = m_ui.canPara[size_t(change.field)];
    // Widen before and narrow after the new text, so no step cuts it.
    if (change.idMaxLength && *change.idMaxLength > field->maxLength())
        field->setMaxLength(*change.idMaxLength);
    // setText() drops the undo history and moves the caret even for equal text, so equal text is
    // left alone.
    if (change.text && QString::fromLatin1(*change.text) != field->text())
        field->setText(QString::fromLatin1(*change.text));
    if (change.idMaxLength)
        field->setMaxLength(*change.idMaxLength);
}

bool Form2::onCANParaMousePress(int index)
{
    // A click into a full field whose text is all selected would place the
    // caret where nothing more can be typed; it keeps the selection, so the
    // next characters replace the text.
    const QLineEdit *field = m_ui.canPara[size_t(index)];
    const bool full = field->text().size() >= field->maxLength();
    return field->hasFocus() && full && field->selectedText() == field->text();
}

void Form2::onCANParaReturn(int index)
{
    // Return sends what the fields say once this one is complete, as leaving it would make it.
    onCANParaLostFocus(index);
    m_ui.canPara[size_t(index)]->selectAll();
    if (m_ui.sendCmd->isEnabled())
        m_ui.sendCmd->click();
}

void Form2::onSendCANMsgReturn()
{
    if (m_ui.sendCmd->isEnabled())
        m_ui.sendCmd->click();
}

void Form2::onEscape()
{
    if (m_ui.stopCmd->isEnabled())
        m_ui.stopCmd->click();
}

void Form2::onCANChkBoxClick()
{
    const bool fieldMode = m_ui.canChkBox->isChecked();
    for (QLineEdit *field : m_ui.canPara)
        field->setEnabled(fieldMode);
    m_ui.sendCanMsg->setEnabled(!fieldMode);
}

void Form2::onSendCmdClicked()
{
    sendOnce();
}

// One send, shown; false when the line was busy and the port refused it.
bool Form2::sendOnce()
{
    // send() gives no separate refusal result here, so a refusal is recognised by the count
    // moving: 4 before and 5 after means the port was busy.
    const uint64_t refusedBefore = m_sender.refusedCount();
    const auto line = m_sender.send(m_ui.canChkBox->isChecked(), fieldTexts(),
                                    toWireBytes(m_ui.sendCanMsg->text()));
    if (m_sender.refusedCount() != refusedBefore) {
        emit sendNotice(QString::fromStdString(m_sender.refusedNotice()));
        return false;
    }
    // No line and no refusal still returns true, so onTimer1Timer() counts such a tick.
    if (!line)
        return true;
    m_ui.sendCanMsg->setText(QString::fromLatin1(*line));
    // When the sender's log is empty after the send, the shown list is emptied too instead of
    // gaining this line, which keeps the two in step.
    if (m_sender.log().empty())
        m_log->clear();
    else
        m_log->append(QString::fromLatin1(*line) + QLatin1Char(' '));
    return true;
}

// Sends the empty notice just when refusals were counted, so the main window gets no needless
// signal.
void Form2::forgetRefusals()
{
    if (m_sender.refusedCount() == 0)
        return;
    m_sender.resetRefused();
    emit sendNotice(QString());
}

void Form2::onClearCmdClicked()
{
    m_sender.clearLog();
    m_log->clear();
}

void Form2::onCommand1Clicked()
{
    unload();
}

void Form2::setRunning(bool running)
{
    m_repaints.setPaced(running);
    const bool hadFocus = m_ui.autoCmd->hasFocus() || m_ui.stopCmd->hasFocus();
    // The button that can act next is enabled first and takes the focus, so
    // the one disabled does not pass it on down the window.
    m_ui.stopCmd->setEnabled(running);
    m_ui.autoCmd->setEnabled(!running);
    m_ui.sendCmd->setEnabled(!running);
    if (running)
        m_ui.stopCmd->setFocus(Qt::OtherFocusReason);
    else if (hadFocus)
        m_ui.autoCmd->setFocus(Qt::OtherFocusReason);
}

void Form2::onAutoCmdClicked()
{
    if (const auto started = m_periodic.start(toWireBytes(m_ui.intervalVal->text())); !started.ok()) {
        m_feedback.messageBox(intervalProblemText(started.error()));
        return;
    }
    m_ui.txtTimeStart->setText(nowText());
    forgetRefusals();
    setRunning(true);
    updatePeriodicNotice();
}

void Form2::onStopCmdClicked()
{
    m_ui.txtTimeStop->setText(nowText());
    m_periodic.stop();
    setRunning(false);
    updatePeriodicNotice();
}

void Form2::onIntervalValChange()
{
    m_periodic.intervalTextChanged(toWireBytes(m_ui.intervalVal->text()));
    updatePeriodicNotice();
}

void Form2::onIntervalValEditingFinished()
{
    m_periodic.intervalTextCommitted(toWireBytes(m_ui.intervalVal->text()));
    updatePeriodicNotice();
}

void Form2::onTimer1Timer()
{
    // A tick whose line the busy port refused sent nothing, so it is not counted.
    if (sendOnce())
        m_ui.text1->setText(QString::fromStdString(m_periodic.countTick()));
    updatePeriodicNotice();
}

void Form2::updatePeriodicNotice()
{
    const QString notice = QString::fromStdString(
        orvessa::periodicNotice(m_periodic, m_sender.portOpen(), toWireBytes(m_ui.intervalVal->text())));
    if (notice == m_periodicNotice)
        return;
    m_periodicNotice = notice;
    emit periodicNotice(notice);
}

} // namespace orvessa
