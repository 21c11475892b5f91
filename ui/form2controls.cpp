/*
 * Creates the send window's controls from fixed twips positions and sets their start values.
 * buildForm2Controls() makes the outer frame first, since the other groups are its children, and
 * returns plain pointers to widgets that their Qt parents own. applyStartValues() is separate
 * because the same widgets serve again each time the window is loaded. It also sets the length
 * limits of the frame fields, which building leaves at Qt's default.
 */
#include "ui/form2controls.h"

#include "common/lineformat.h"
#include "ui/fonts.h"
#include "ui/twipsplacer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orvessa {

namespace {

// In twips, 1440 to the inch: at 96 DPI a pixel is 15 twips, so the client area is 543 by 321
// pixels.
constexpr int kClientWidth = 8145;
constexpr int kClientHeight = 4815;

// The focus moves on the mouse press, before clicked is emitted, so Form2 has normalised the
// edited field by the time a Send click reads it.
QPushButton *button(const TwipsPlacer &p, QWidget *container, const QString &name, const QString &caption,
                    Twips at)
{
    auto *b = p.captioned<QPushButton>(container, name, at, caption);
    b->setAutoDefault(false);
    // A click takes the focus, so the field being edited is left first.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QLineEdit *centredText(const TwipsPlacer &p, QWidget *container, const QString &name, Twips at)
{
    auto *edit = p.place<QLineEdit>(container, name, at);
    edit->setAlignment(Qt::AlignHCenter);
    return edit;
}

// indexed("CANPara", 4) gives "CANPara(4)".
QString indexed(const char *name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

// Fills canPara in two runs, the four head fields and then the data bytes, so data byte k is
// canPara[kFirstDataField + k]. Both position tables must have as many entries as their loops have
// steps.
void buildFieldFrame(const TwipsPlacer &p, Form2Controls &c)
{
    c.frame2 = p.captioned<QGroupBox>(c.frame1, "Frame2", {75, 150, 3915, 1590}, "CAN Message");
    struct Head { int left; int width; };
    constexpr Head kHeads[] = {{225, 1515}, {1900, 465}, {2525, 465}, {3150, 465}};
    for (int i = 0; i < kFirstDataField; ++i)
        c.canPara[size_t(i)] = p.place<QLineEdit>(c.frame2, indexed("CANPara", i),
                                                  {kHeads[i].left, 450, kHeads[i].width, 315});
    constexpr int kDataLefts[] = {75, 557, 1039, 1521, 2025, 2485, 2967, 3450};
    for (int k = 0; k < kDataFieldCount; ++k)
        c.canPara[size_t(kFirstDataField + k)] =
            centredText(p, c.frame2, indexed("CANPara", kFirstDataField + k), {kDataLefts[k], 1125, 390, 315});
    for (QLineEdit *field : c.canPara)
        // Every character reaches the key filter as a key press.
        field->setAttribute(Qt::WA_InputMethodEnabled, false);

    const QFont labelFont = layoutFont(LayoutFamily::TraditionalChinese, 9.75);
    struct Caption { int left; int top; const char *text; };
    // The captions are not in field order: label1[0] to label1[7] name the data bytes and
    // label1[8] to label1[11] the head fields. Label1(8), "ID (Hex)", therefore stands above
    // canPara[0], and Label1(0), "D1", above the first data field.
    constexpr Caption kCaptions[kFieldCount] = {
        {150, 900, "D1"}, {632, 900, "D2"}, {1114, 900, "D3"}, {1596, 900, "D4"},
        {2078, 900, "D5"}, {2560, 900, "D6"}, {3042, 900, "D7"}, {3525, 900, "D8"},
        {675, 225, "ID (Hex)"}, {1950, 225, "Mode"}, {2550, 225, "RTR"}, {3225, 225, "DLC"},
    };
    for (int i = 0; i < kFieldCount; ++i)
        c.label1[size_t(i)] = p.fittedLabel(c.frame2, indexed("Label1", i), kCaptions[i].left, kCaptions[i].top,
                                            kCaptions[i].text, labelFont);
}

// Positions count from the enclosing frame: IntervalVal at 840 in Frame3 at 4320 in Frame1 at 120
// lies 5280 twips from the form's left edge, 352 pixels at 96 DPI.
void buildTimerFrames(const TwipsPlacer &p, Form2Controls &c)
{
    c.frame3 = p.captioned<QGroupBox>(c.frame1, "Frame3", {4320, 150, 2055, 1215}, "Timer mode (fixed period)");
    c.label2 = p.fittedLabel(c.frame3, "Label2", 240, 293, "Interval");
    c.intervalVal = centredText(p, c.frame3, "IntervalVal", {840, 240, 735, 300});
    // Five characters allow at most 99999. The limit is set once here, as nothing changes it
    // later.
    c.intervalVal->setMaxLength(5);
    c.label4 = p.fittedLabel(c.frame3, "Label4", 1680, 300, "ms");
    c.autoCmd = button(p, c.frame3, "AutoCmd", "Start", {120, 720, 840, 390});
    c.stopCmd = button(p, c.frame3, "StopCmd", "Stop", {1080, 720, 840, 390});

    c.frame8 = p.captioned<QGroupBox>(c.frame1, "Frame8", {4320, 1440, 3435, 915}, "Timer mode  (Date/Time)");
    c.label13 = p.captioned<QLabel>(c.frame8, "Label13", {60, 240, 735, 255}, "Start time");
    c.txtTimeStart = centredText(p, c.frame8, "txtTimeStart", {780, 240, 2535, 285});
    c.label14 = p.captioned<QLabel>(c.frame8, "Label14", {60, 540, 735, 255}, "Stop time");
    c.txtTimeStop = centredText(p, c.frame8, "txtTimeStop", {780, 540, 2535, 285});
}

} // namespace

Form2Controls buildForm2Controls(QWidget *form, double logicalDpi)
{
    const TwipsPlacer p(logicalDpi);
    form->setFixedSize(p.px(kClientWidth), p.px(kClientHeight));

    Form2Controls c;
    c.frame1 = p.captioned<QGroupBox>(form, "Frame1", {120, 120, 7935, 4665}, QString());
    buildFieldFrame(p, c);

    c.canChkBox = p.captioned<QCheckBox>(c.frame1, "CANChkBox", {75, 1875, 1590, 315}, "Use CAN Message");
    c.sendCanMsg = p.place<QLineEdit>(c.frame1, "SendCANMsg", {75, 2520, 3915, 315});
    c.sendCmd = button(p, c.frame1, "SendCmd", "Send Command", {4080, 2520, 1500, 315});
    c.sendCanMsgList = p.place<QPlainTextEdit>(c.frame1, "SendCANMsgList", {75, 3000, 5475, 1635});
    c.sendCanMsgList->setReadOnly(true);
    // Comes after setReadOnly(), which sets interaction flags of its own; this also allows
    // selecting by keyboard.
    c.sendCanMsgList->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // With lines wrapped to the widget's width, a bar that appeared later would narrow the text
    // and wrap the whole log anew.
    c.sendCanMsgList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.sendCanMsgList->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    c.clearCmd = button(p, c.frame1, "ClearCmd", "Clear", {5880, 3240, 1065, 390});
    c.command1 = button(p, c.frame1, "Command1", "Exit", {5880, 3840, 1065, 390});

    buildTimerFrames(p, c);

    c.label3 = p.fittedLabel(c.frame1, "Label3", 5760, 2400, "sendcount");
    c.text1 = p.place<QLineEdit>(c.frame1, "Text1", {5760, 2640, 1935, 375});
    return c;
}

// Once Form2 has connected its handlers, changed values here run them, so the caller must be ready
// for those calls.
void applyStartValues(const Form2Controls &c)
{
    const char *const kFieldTexts[kFieldCount] = {"000", "0", "0", "0", "00", "00", "00", "00",
                                                  "00", "00", "00", "00"};
    for (int i = 0; i < kFieldCount; ++i) {
        QLineEdit *field = c.canPara[size_t(i)];
        // The ID field's limit can change when a field is left, so it returns to the standard
        // length here. The limit is set before the text and must be long enough for it.
        field->setMaxLength(i == kIdField ? int(kStandardIdDigits) : i < kFirstDataField ? 1 : int(kByteDigits));
        field->setText(kFieldTexts[i]);
        field->setEnabled(true);
    }
    // toggled fires just when the state changes, so an already checked box runs no handler; the
    // enabled states are therefore set directly.
    c.canChkBox->setChecked(true);
    c.sendCanMsg->clear();
    c.sendCanMsg->setEnabled(false);
    c.sendCmd->setEnabled(true);
    c.sendCanMsgList->clear();
    c.intervalVal->setText("500");
    // The same button states as after Stop, needed because a window closed during a run still has
    // Start and Send disabled.
    c.autoCmd->setEnabled(true);
    c.stopCmd->setEnabled(false);
    // Shown until the first Start and Stop write real times.
    c.txtTimeStart->setText("Time Start");
    c.txtTimeStop->setText("Time Stop");
    c.text1->clear();
}

} // namespace orvessa
