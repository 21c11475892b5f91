#include "ui/form2controls.h"

#include "common/lineformat.h"
#include "common/twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orvessa {

namespace {

constexpr int kClientWidth = 8145;
constexpr int kClientHeight = 4815;
constexpr double kFieldLabelPointSize = 9.75;
const char *const kFieldLabelFamily = "新細明體";

// Twips to this form's pixels, along each axis.
class Twips {
public:
    explicit Twips(const QWidget *form) : m_dpiX(form->logicalDpiX()), m_dpiY(form->logicalDpiY()) {}
    int x(int twips) const { return twipsToPixels(twips, m_dpiX); }
    int y(int twips) const { return twipsToPixels(twips, m_dpiY); }

private:
    double m_dpiX;
    double m_dpiY;
};

template <typename W>
W *place(const Twips &tw, QWidget *container, const QString &name, int left, int top, int width, int height)
{
    auto *w = new W(container);
    w->setObjectName(name);
    w->setGeometry(tw.x(left), tw.y(top), tw.x(width), tw.y(height));
    return w;
}

// A label that sizes itself to its caption.
QLabel *autoLabel(const Twips &tw, QWidget *container, const QString &name, int left, int top,
                  const QString &caption, const QFont *font = nullptr)
{
    auto *label = new QLabel(caption, container);
    label->setObjectName(name);
    if (font)
        label->setFont(*font);
    label->adjustSize();
    label->move(tw.x(left), tw.y(top));
    return label;
}

QGroupBox *frame(const Twips &tw, QWidget *container, const QString &name, const QString &caption,
                 int left, int top, int width, int height)
{
    auto *box = place<QGroupBox>(tw, container, name, left, top, width, height);
    box->setTitle(caption);
    return box;
}

QPushButton *button(const Twips &tw, QWidget *container, const QString &name, const QString &caption,
                    int left, int top, int width, int height)
{
    auto *b = place<QPushButton>(tw, container, name, left, top, width, height);
    b->setText(caption);
    b->setAutoDefault(false);
    // A click takes the focus, so the field being edited is left first.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QString indexed(const char *name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

void buildFieldFrame(const Twips &tw, Form2Controls &c)
{
    c.frame2 = frame(tw, c.frame1, "Frame2", "CAN Message", 75, 150, 3915, 1590);
    struct Head { int left; int width; };
    constexpr Head kHeads[] = {{225, 1515}, {1900, 465}, {2525, 465}, {3150, 465}};
    for (int i = 0; i < kFirstDataField; ++i)
        c.canPara[size_t(i)] = place<QLineEdit>(tw, c.frame2, indexed("CANPara", i), kHeads[i].left, 450,
                                                kHeads[i].width, 315);
    constexpr int kDataLefts[] = {75, 557, 1039, 1521, 2025, 2485, 2967, 3450};
    for (int k = 0; k < kDataFieldCount; ++k) {
        QLineEdit *field = place<QLineEdit>(tw, c.frame2, indexed("CANPara", kFirstDataField + k),
                                            kDataLefts[k], 1125, 390, 315);
        field->setAlignment(Qt::AlignHCenter);
        c.canPara[size_t(kFirstDataField + k)] = field;
    }
    for (QLineEdit *field : c.canPara)
        // Every character reaches the key filter as a key press.
        field->setAttribute(Qt::WA_InputMethodEnabled, false);

    QFont labelFont(kFieldLabelFamily);
    labelFont.setPointSizeF(kFieldLabelPointSize);
    struct Caption { int left; int top; const char *text; };
    constexpr Caption kCaptions[kFieldCount] = {
        {150, 900, "D1"}, {632, 900, "D2"}, {1114, 900, "D3"}, {1596, 900, "D4"},
        {2078, 900, "D5"}, {2560, 900, "D6"}, {3042, 900, "D7"}, {3525, 900, "D8"},
        {675, 225, "ID (Hex)"}, {1950, 225, "Mode"}, {2550, 225, "RTR"}, {3225, 225, "DLC"},
    };
    for (int i = 0; i < kFieldCount; ++i)
        c.label1[size_t(i)] = autoLabel(tw, c.frame2, indexed("Label1", i), kCaptions[i].left,
                                        kCaptions[i].top, kCaptions[i].text, &labelFont);
}

void buildTimerFrames(const Twips &tw, Form2Controls &c)
{
    c.frame3 = frame(tw, c.frame1, "Frame3", "Timer mode (fixed period)", 4320, 150, 2055, 1215);
    c.label2 = autoLabel(tw, c.frame3, "Label2", 240, 293, "Interval");
    c.intervalVal = place<QLineEdit>(tw, c.frame3, "IntervalVal", 840, 240, 735, 300);
    c.intervalVal->setAlignment(Qt::AlignHCenter);
    c.intervalVal->setMaxLength(5);
    c.label4 = autoLabel(tw, c.frame3, "Label4", 1680, 300, "ms");
    c.autoCmd = button(tw, c.frame3, "AutoCmd", "Start", 120, 720, 840, 390);
    c.stopCmd = button(tw, c.frame3, "StopCmd", "Stop", 1080, 720, 840, 390);

    c.frame8 = frame(tw, c.frame1, "Frame8", "Timer mode  (Date/Time)", 4320, 1440, 3435, 915);
    c.label13 = place<QLabel>(tw, c.frame8, "Label13", 60, 240, 735, 255);
    c.label13->setText("Start time");
    c.txtTimeStart = place<QLineEdit>(tw, c.frame8, "txtTimeStart", 780, 240, 2535, 285);
    c.txtTimeStart->setAlignment(Qt::AlignHCenter);
    c.label14 = place<QLabel>(tw, c.frame8, "Label14", 60, 540, 735, 255);
    c.label14->setText("Stop time");
    c.txtTimeStop = place<QLineEdit>(tw, c.frame8, "txtTimeStop", 780, 540, 2535, 285);
    c.txtTimeStop->setAlignment(Qt::AlignHCenter);
}

} // namespace

Form2Controls buildForm2Controls(QWidget *form)
{
    const Twips tw(form);
    form->setFixedSize(tw.x(kClientWidth), tw.y(kClientHeight));

    Form2Controls c;
    c.frame1 = frame(tw, form, "Frame1", QString(), 120, 120, 7935, 4665);
    buildFieldFrame(tw, c);

    c.canChkBox = place<QCheckBox>(tw, c.frame1, "CANChkBox", 75, 1875, 1590, 315);
    c.canChkBox->setText("Use CAN Message");
    c.sendCanMsg = place<QLineEdit>(tw, c.frame1, "SendCANMsg", 75, 2520, 3915, 315);
    c.sendCmd = button(tw, c.frame1, "SendCmd", "Send Command", 4080, 2520, 1500, 315);
    c.sendCanMsgList = place<QPlainTextEdit>(tw, c.frame1, "SendCANMsgList", 75, 3000, 5475, 1635);
    c.sendCanMsgList->setReadOnly(true);
    c.sendCanMsgList->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    c.sendCanMsgList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.sendCanMsgList->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    c.clearCmd = button(tw, c.frame1, "ClearCmd", "Clear", 5880, 3240, 1065, 390);
    c.command1 = button(tw, c.frame1, "Command1", "Exit", 5880, 3840, 1065, 390);

    buildTimerFrames(tw, c);

    c.label3 = autoLabel(tw, c.frame1, "Label3", 5760, 2400, "sendcount");
    c.text1 = place<QLineEdit>(tw, c.frame1, "Text1", 5760, 2640, 1935, 375);
    return c;
}

void applyStartValues(const Form2Controls &c)
{
    const char *const kFieldTexts[kFieldCount] = {"000", "0", "0", "0", "00", "00", "00", "00",
                                                  "00", "00", "00", "00"};
    for (int i = 0; i < kFieldCount; ++i) {
        QLineEdit *field = c.canPara[size_t(i)];
        field->setMaxLength(i == kIdField ? int(kStandardIdDigits) : i < kFirstDataField ? 1 : int(kByteDigits));
        field->setText(kFieldTexts[i]);
        field->setEnabled(true);
    }
    c.canChkBox->setChecked(true);
    c.sendCanMsg->clear();
    c.sendCanMsg->setEnabled(false);
    c.sendCmd->setEnabled(true);
    c.sendCanMsgList->clear();
    c.intervalVal->setText("500");
    c.autoCmd->setEnabled(true);
    c.stopCmd->setEnabled(false);
    c.txtTimeStart->setText("Time Start");
    c.txtTimeStop->setText("Time Stop");
    c.text1->clear();
}

} // namespace orvessa
