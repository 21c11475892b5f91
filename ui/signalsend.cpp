#include "ui/signalsend.h"

#include "ui/windowicon.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace orvessa {

namespace {

const QColor kProblem(255, 190, 190);

QString number(double value)
{
    return QString::number(value, 'g', 15);
}

QString bytesText(const std::vector<uint8_t> &bytes)
{
    QString text;
    for (const uint8_t b : bytes)
        text += QString::asprintf(text.isEmpty() ? "%02X" : " %02X", unsigned(b));
    return text.isEmpty() ? QStringLiteral("(no data bytes)") : text;
}

// Hexadecimal bytes with or without blanks between them; none for a text that is no such bytes.
std::optional<std::vector<uint8_t>> readBytes(const QString &text)
{
    QString digits = text;
    digits.remove(' ');
    if (digits.size() % 2)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        const uint value = digits.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        bytes.push_back(uint8_t(value));
    }
    return bytes;
}

} // namespace

SignalSend::SignalSend(CommControl &comm, const DbcDatabase &database, TickTimer &timer, TickTimer &settleTimer)
    : QWidget(nullptr),
      m_comm(comm),
      m_database(database),
      m_timer(timer),
      m_sender(comm),
      m_periodic(timer, settleTimer)
{
    setObjectName("SignalSend");
    setWindowTitle("Send by Signal");
    setWindowIcon(orvessaWindowIcon());
    setWindowFlag(Qt::Window);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel("Message:", this));
    m_message = new QComboBox(this);
    m_message->setObjectName("SignalSendMessage");
    m_message->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(m_message, 1);
    layout->addLayout(top);

    m_signals = new QTableWidget(0, ColumnCount, this);
    m_signals->setObjectName("SignalSendSignals");
    m_signals->setHorizontalHeaderLabels({"Signal", "Value", "Unit", "Range", "Raw", "Note"});
    m_signals->verticalHeader()->setVisible(false);
    m_signals->horizontalHeader()->setStretchLastSection(true);
    m_signals->setEditTriggers(QAbstractItemView::AllEditTriggers);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[ColumnCount] = {24, 16, 8, 22, 14, 30};
    for (int c = 0; c < ColumnCount; ++c)
        m_signals->setColumnWidth(c, digit * widths[c]);
    layout->addWidget(m_signals, 1);

    auto *frame = new QGridLayout;
    frame->addWidget(new QLabel("Bits no signal covers (hex):", this), 0, 0);
    m_base = new QLineEdit(this);
    m_base->setObjectName("SignalSendBase");
    m_base->setPlaceholderText("00 00 00 00 00 00 00 00");
    frame->addWidget(m_base, 0, 1);
    frame->addWidget(new QLabel("Bytes:", this), 1, 0);
    m_bytes = new QLabel(this);
    m_bytes->setObjectName("SignalSendBytes");
    m_bytes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono("Liberation Mono");
    mono.setStyleHint(QFont::Monospace);
    m_bytes->setFont(mono);
    frame->addWidget(m_bytes, 1, 1);
    layout->addLayout(frame);

    auto *buttons = new QHBoxLayout;
    m_once = new QPushButton("Send", this);
    m_once->setObjectName("SignalSendOnce");
    buttons->addWidget(m_once);
    buttons->addSpacing(digit * 2);
    buttons->addWidget(new QLabel("Every (ms):", this));
    m_interval = new QLineEdit(QString::number(PeriodicSender::kStartInterval), this);
    m_interval->setObjectName("SignalSendInterval");
    m_interval->setMaximumWidth(digit * 9);
    buttons->addWidget(m_interval);
    m_start = new QPushButton("Start", this);
    m_start->setObjectName("SignalSendStart");
    m_stop = new QPushButton("Stop", this);
    m_stop->setObjectName("SignalSendStop");
    m_stop->setEnabled(false);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(new QLabel("Sent:", this));
    m_count = new QLabel("0", this);
    m_count->setObjectName("SignalSendCount");
    m_count->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + digit);
    buttons->addWidget(m_count);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setObjectName("SignalSendStatus");
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    resize(digit * 130, fontMetrics().height() * 26);
    connectControls();
    reloadMessages();
}

SignalSend::~SignalSend()
{
    m_timer.onTick = nullptr;
    m_periodic.settled = nullptr;
    m_periodic.stop();
}

void SignalSend::connectControls()
{
    connect(m_message, &QComboBox::currentIndexChanged, this, &SignalSend::onSignalSendMessageChanged);
    connect(m_signals, &QTableWidget::itemChanged, this, &SignalSend::onSignalSendSignalsChanged);
    connect(m_base, &QLineEdit::textChanged, this, &SignalSend::onSignalSendBaseChanged);
    connect(m_once, &QPushButton::clicked, this, &SignalSend::onSignalSendOnceClicked);
    connect(m_start, &QPushButton::clicked, this, &SignalSend::onSignalSendStartClicked);
    connect(m_stop, &QPushButton::clicked, this, &SignalSend::onSignalSendStopClicked);
    connect(m_interval, &QLineEdit::textChanged, this, &SignalSend::onSignalSendIntervalChanged);
    m_timer.onTick = [this] { onTimerTick(); };
}

void SignalSend::open()
{
    if (m_owner && m_owner->windowHandle()) {
        create();
        windowHandle()->setTransientParent(m_owner->windowHandle());
    }
    show();
    raise();
    activateWindow();
}

void SignalSend::closeEvent(QCloseEvent *event)
{
    onSignalSendStopClicked();
    event->accept();
}

void SignalSend::reloadMessages()
{
    const QString before = m_message->currentText();
    m_messages.clear();
    for (const DbcMessage *message : m_database.messages())
        m_messages.push_back(message);
    std::sort(m_messages.begin(), m_messages.end(),
              [](const DbcMessage *a, const DbcMessage *b) { return a->name < b->name; });
    m_filling = true;
    m_message->clear();
    for (const DbcMessage *message : m_messages)
        m_message->addItem(QString::fromStdString(message->name)
                           + QString::asprintf(message->extended ? " (%08X)" : " (%03X)", unsigned(message->id)));
    m_filling = false;
    const int again = m_message->findText(before);
    m_message->setCurrentIndex(again >= 0 ? again : m_messages.empty() ? -1 : 0);
    onSignalSendMessageChanged(m_message->currentIndex());
}

void SignalSend::onSignalSendMessageChanged(int index)
{
    if (m_filling)
        return;
    // Another message: what was sending stops, as its frame is another.
    onSignalSendStopClicked();
    m_draft.reset();
    m_filling = true;
    m_signals->setRowCount(0);
    if (index >= 0 && size_t(index) < m_messages.size()) {
        m_draft = std::make_unique<SignalDraft>(*m_messages[size_t(index)]);
        if (const auto base = readBytes(m_base->text()))
            m_draft->setBaseBytes(*base);
        const auto &list = m_draft->message().signalList;
        m_signals->setRowCount(int(list.size()));
        for (size_t i = 0; i < list.size(); ++i) {
            const DbcSignal &s = list[i];
            const int row = int(i);
            auto fixed = [](const QString &text) {
                auto *item = new QTableWidgetItem(text);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                return item;
            };
            m_signals->setItem(row, Signal, fixed(QString::fromStdString(s.name)));
            m_signals->setItem(row, Value, new QTableWidgetItem);
            m_signals->setItem(row, Unit, fixed(QString::fromStdString(s.unit)));
            m_signals->setItem(row, Range,
                               fixed(s.hasRange() ? QStringLiteral("%1 … %2").arg(number(s.minimum), number(s.maximum))
                                                  : QString()));
            m_signals->setItem(row, Raw, fixed({}));
            m_signals->setItem(row, Note, fixed({}));
            if (!s.comment.empty())
                m_signals->item(row, Signal)->setToolTip(QString::fromStdString(s.comment));
        }
    }
    m_filling = false;
    showDraft();
}

void SignalSend::onSignalSendSignalsChanged(QTableWidgetItem *item)
{
    if (m_filling || !m_draft || item->column() != Value)
        return;
    m_draft->setText(size_t(item->row()), item->text().toStdString());
    showDraft();
}

void SignalSend::onSignalSendBaseChanged()
{
    if (!m_draft)
        return;
    if (const auto base = readBytes(m_base->text())) {
        m_draft->setBaseBytes(*base);
        showDraft();
    } else {
        showStatus("The bits no signal covers take hexadecimal bytes, two digits each");
    }
}

void SignalSend::showDraft()
{
    m_filling = true;
    const bool any = m_draft != nullptr;
    m_once->setEnabled(any);
    m_start->setEnabled(any && !m_periodic.isOn());
    if (!any) {
        m_bytes->setText(m_messages.empty() ? QStringLiteral("No DBC file loaded") : QString());
        m_filling = false;
        showStatus({});
        return;
    }
    const auto &list = m_draft->message().signalList;
    for (size_t i = 0; i < list.size(); ++i) {
        const int row = int(i);
        const SignalDraft::Problem problem = m_draft->problem(i);
        const auto raw = m_draft->raw(i);
        m_signals->item(row, Raw)->setText(raw ? QString::number(*raw) : QString());
        QString note = QString::fromStdString(draftProblemText(list[i], problem));
        if (!m_draft->inForce(i))
            note = note.isEmpty() ? QStringLiteral("not in force for this multiplexor value") : note;
        m_signals->item(row, Note)->setText(note);
        const bool bad = problem != SignalDraft::Problem::None && problem != SignalDraft::Problem::Empty;
        m_signals->item(row, Value)->setBackground(bad ? QBrush(kProblem) : QBrush());
        for (int c = 0; c < ColumnCount; ++c)
            m_signals->item(row, c)->setForeground(m_draft->inForce(i) ? QBrush() : QBrush(Qt::gray));
    }
    m_bytes->setText(bytesText(m_draft->bytes()));
    m_bytes->setToolTip(QStringLiteral("The line sent: %1").arg(QString::fromStdString(m_draft->line())));
    m_filling = false;
    showStatus(QString::fromStdString(m_draft->refusal()));
}

void SignalSend::showStatus(const QString &text)
{
    QString status = text;
    if (m_sender.refusedCount() > 0)
        status += (status.isEmpty() ? "" : "; ") + QString::fromStdString(m_sender.refusedNotice());
    m_status->setText(status);
}

bool SignalSend::sendOnce()
{
    if (!m_draft)
        return false;
    const std::string refusal = m_draft->refusal();
    if (!refusal.empty()) {
        showStatus(QString::fromStdString(refusal));
        return false;
    }
    if (!m_sender.portOpen()) {
        showStatus("The port is not open: nothing was sent");
        return false;
    }
    const uint64_t refusedBefore = m_sender.refusedCount();
    const auto sent = m_sender.send(false, {}, m_draft->line());
    showStatus(sent ? QStringLiteral("Sent %1").arg(QString::fromStdString(*sent)) : QString());
    if (m_sender.refusedCount() != refusedBefore)
        emit sendNotice(QStringLiteral("Send by signal: %1").arg(QString::fromStdString(m_sender.refusedNotice())));
    return sent && m_sender.refusedCount() == refusedBefore;
}

void SignalSend::onSignalSendOnceClicked()
{
    sendOnce();
}

void SignalSend::onSignalSendStartClicked()
{
    if (!m_draft)
        return;
    if (const auto started = m_periodic.start(m_interval->text().toStdString()); !started.ok()) {
        showStatus(QString::fromStdString(intervalProblemText(started.error())));
        return;
    }
    m_count->setText("0");
    m_start->setEnabled(false);
    m_stop->setEnabled(true);
    m_message->setEnabled(false);
    m_stop->setFocus();
}

void SignalSend::onSignalSendStopClicked()
{
    m_periodic.stop();
    m_stop->setEnabled(false);
    m_start->setEnabled(m_draft != nullptr);
    m_message->setEnabled(true);
}

void SignalSend::onSignalSendIntervalChanged()
{
    m_periodic.intervalTextChanged(m_interval->text().toStdString());
}

void SignalSend::onTimerTick()
{
    // A tick the busy port refused sent nothing, so it is not counted.
    if (sendOnce())
        m_count->setText(QString::fromStdString(m_periodic.countTick()));
}

} // namespace orvessa
