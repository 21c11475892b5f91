/*
 * Creates the main window's controls at fixed positions given in twips and returns pointers to
 * them. One placer, made for the window's DPI, converts the positions; four builders then fill the
 * same Form1Layout, by region of the window, and the status bar comes last. Starting texts and
 * ticks are set here, while models and signal handlers are left to Form1. The struct only points
 * to the widgets, which live as children of the form or of one of its frames.
 */
#include "ui/form1layout.h"

#include "common/lineformat.h"
#include "ui/fonts.h"
#include "ui/gridview.h"
#include "ui/linelistview.h"
#include "ui/statusbar.h"
#include "ui/twipsplacer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <optional>

namespace orvessa {

namespace {

constexpr auto kSans = LayoutFamily::SansSerif;
constexpr auto kChinese = LayoutFamily::TraditionalChinese;
constexpr bool kBold = true;

// The main window's placer, with its two kinds of text box and label.
class Placer : public TwipsPlacer {
public:
    using TwipsPlacer::TwipsPlacer;

    // Left without a font, the empty optional goes on to captioned and the box gets no font from
    // here, as the two identifier boxes do.
    QLineEdit *centredText(QWidget *container, const QString &name, Twips at, const QString &text,
                           const std::optional<QFont> &font = {}) const
    {
        auto *edit = captioned<QLineEdit>(container, name, at, text, font);
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    }

    QLabel *borderedLabel(QWidget *container, const QString &name, Twips at, const QString &text,
                          const QFont &font) const
    {
        auto *label = captioned<QLabel>(container, name, at, text, font);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // Lets a caption wider than its box, such as "CAN Message Count" in a large font, go on to
        // a second line.
        label->setWordWrap(true);
        return label;
    }
};

void buildPortControls(Form1Layout &ui, QWidget &form, const Placer &p)
{
    // Positions read left, top, width, height. At 96 DPI, 15 twips to a pixel, this box is 119
    // pixels wide and 32 high. The controls of this column share the left edge 8565 and the width
    // 1785.
    ui.Combo1 = p.place<QComboBox>(&form, "Combo1", {8565, 120, 1785, 480}, layoutFont(kSans, 13.5));
    // Must come before setEditText, which has no effect on a combo box that is not editable. It
    // also creates the line edit that Form1 connects to.
    ui.Combo1->setEditable(true);
    ui.Combo1->setEditText("Combo1");
    ui.ComBaudText = p.centredText(&form, "ComBaudText", {8565, 600, 1785, 420}, "921600,N,8,1",
                                   layoutFont(kSans, 12));
    ui.Command4 = p.captioned<QPushButton>(&form, "Command4", {8565, 1080, 1785, 420}, "Open Com",
                                           layoutFont(kSans, 9.75, kBold));
    ui.Label1 = p.borderedLabel(&form, "Label1", {8565, 1680, 1785, 615}, "CAN Message Count",
                                layoutFont(kSans, 12));
    ui.Label2 = p.borderedLabel(&form, "Label2", {8565, 2295, 1785, 495}, "0",
                                layoutFont(LayoutFamily::Arial, 15.75));
    ui.Command3 = p.captioned<QPushButton>(&form, "Command3", {8565, 2970, 1785, 495}, "Pause",
                                           layoutFont(kSans, 13.5));
    ui.cmdSave = p.captioned<QPushButton>(&form, "cmdSave", {8565, 3600, 1785, 495}, "Save List2",
                                          layoutFont(kSans, 13.5));
    // Works on a copy of the button's palette, so that only the Button colour differs and the
    // other roles keep their values.
    QPalette savePalette = ui.cmdSave->palette();
    savePalette.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0x00));
    ui.cmdSave->setPalette(savePalette);
}

void buildOptionFrames(Form1Layout &ui, QWidget &form, const Placer &p)
{
    ui.Frame3 = p.captioned<QGroupBox>(&form, "Frame3", {8040, 4230, 1080, 885}, "Display Tyte");
    // Positions inside a frame count from the frame's corner: 120 here is 8040 + 120 = 8160 on the
    // form. The two radio buttons exclude each other because they share Frame3 as parent.
    ui.Option2[0] = p.captioned<QRadioButton>(ui.Frame3, "Option2(0)", {120, 225, 810, 300}, "Dec",
                                              layoutFont(kSans, 12));
    ui.Option2[1] = p.captioned<QRadioButton>(ui.Frame3, "Option2(1)", {120, 525, 810, 300}, "Hex",
                                              layoutFont(kSans, 12));
    // Set before Form1 connects its handlers, so this starting choice triggers none of them; the
    // same goes for chkAllId below.
    ui.Option2[0]->setChecked(true);

    ui.Frame4 = p.captioned<QGroupBox>(&form, "Frame4", {9240, 4230, 1515, 1515}, "ID Filter (Hex)");
    ui.chkCANIdTxt[0] = p.place<QCheckBox>(ui.Frame4, "chkCANIdTxt(0)", {150, 225, 240, 390});
    ui.CANIdTxt[0] = p.centredText(ui.Frame4, "CANIdTxt(0)", {450, 270, 990, 315}, "000");
    ui.chkCANIdTxt[1] = p.place<QCheckBox>(ui.Frame4, "chkCANIdTxt(1)", {150, 675, 240, 315});
    ui.CANIdTxt[1] = p.centredText(ui.Frame4, "CANIdTxt(1)", {450, 675, 990, 315}, "000");
    // The limit applies to pasted text as well as to typed keys, and leaves room for an extended
    // identifier.
    for (QLineEdit *edit : ui.CANIdTxt)
        edit->setMaxLength(int(kExtendedIdDigits));
    ui.chkAllId = p.captioned<QCheckBox>(ui.Frame4, "chkAllId", {150, 1050, 1215, 390}, "View All ID ",
                                         layoutFont(kChinese, 9.75));
    ui.chkAllId->setChecked(true);

    ui.Frame2 = p.captioned<QGroupBox>(&form, "Frame2", {8400, 5880, 2130, 1560}, "List Check box",
                                       layoutFont(kChinese, 9.75));
    const QFont listFont = layoutFont(kSans, 9.75);
    ui.chkFixData = p.captioned<QCheckBox>(ui.Frame2, "chkFixData", {75, 225, 1830, 435},
                                           "Fix Data Position", listFont);
    ui.chkInsertDataOnTop = p.captioned<QCheckBox>(ui.Frame2, "chkInsertDataOnTop", {75, 600, 1980, 435},
                                                   "Insert Data On Top", listFont);
    ui.chkTimeStamp = p.captioned<QCheckBox>(ui.Frame2, "chkTimeStamp", {75, 975, 1455, 435}, "Time Stamp",
                                             listFont);

    ui.smdSendCANMsg = p.captioned<QPushButton>(&form, "smdSendCANMsg", {8640, 7605, 1740, 615},
                                                "Send CAN Message", layoutFont(kChinese, 9, kBold));
}

void buildGridFrame(Form1Layout &ui, QWidget &form, const Placer &p)
{
    ui.Frame1 = p.captioned<QGroupBox>(&form, "Frame1", {240, 120, 7755, 4875}, "Orvessa ",
                                       layoutFont(kChinese, 9, kBold));
    ui.Grid1 = p.place<QTableView>(ui.Frame1, "Grid1", {150, 240, 7425, 3885});
    setUpGridView(*ui.Grid1, p.dpi());
    const QFont buttonFont = layoutFont(kSans, 12, kBold);
    ui.bClear = p.captioned<QPushButton>(ui.Frame1, "bClear", {1440, 4200, 2295, 495}, "Clear", buttonFont);
    // Stays disabled until the receive table calls onClearEnabled, which Form1 sets while loading.
    ui.bClear->setEnabled(false);
    ui.bExit = p.captioned<QPushButton>(ui.Frame1, "bExit", {4440, 4200, 2295, 495}, "Exit", buttonFont);
}

void buildLists(Form1Layout &ui, QWidget &form, const Placer &p, ScreenTicker &ticker)
{
    const QFont captionFont = layoutFont(kChinese, 9, kBold);
    ui.Label3[0] = p.fittedLabel(&form, "Label3(0)", 225, 5340, "List1", captionFont);
    // Made with new and handed to placed, because its constructor needs the ticker, which the
    // placer's other calls here do not pass on. List1 ends at 240 + 3960 = 4200, so 75 twips, 5
    // pixels at 96 DPI, separate it from List2.
    ui.List1 = p.placed(new LineListView(ticker, &form), "List1", {240, 5565, 3960, 2010});
    ui.Label3[1] = p.fittedLabel(&form, "Label3(1)", 4275, 5340, "List2", captionFont);
    ui.List2 = p.placed(new LineListView(ticker, &form), "List2", {4275, 5565, 3750, 2010});
    // Without this a double click could open an editor on a line, if the model allowed editing;
    // the lines are there to be read and copied.
    for (QListView *list : {ui.List1, ui.List2})
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    const QFont checkFont = layoutFont(kSans, 9.75);
    ui.Check1 = p.captioned<QCheckBox>(&form, "Check1", {240, 7665, 2055, 375}, "List1 View Enable", checkFont);
    ui.Command1 = p.captioned<QPushButton>(&form, "Command1", {2850, 7665, 1215, 375}, "Clear List1");
    ui.Check2 = p.captioned<QCheckBox>(&form, "Check2", {4350, 7665, 1995, 375}, "List2 View Enable", checkFont);
    ui.Command2 = p.captioned<QPushButton>(&form, "Command2", {6675, 7665, 1215, 375}, "Clear List2");
}

} // namespace

// Runs from Form1's initialiser list, when only the QWidget part of the window exists, so it may
// use the form as a parent but not Form1's other members. The order of the calls also counts: by
// default Qt tabs through controls in the order they were created.
Form1Layout Form1Layout::build(QWidget &form, double logicalDpi, ScreenTicker &ticker)
{
    const Placer placer(logicalDpi);
    Form1Layout ui;
    buildPortControls(ui, form, placer);
    buildOptionFrames(ui, form, placer);
    buildGridFrame(ui, form, placer);
    buildLists(ui, form, placer, ticker);
    ui.StatusBar1 = buildStatusBar1(form, logicalDpi);
    return ui;
}

} // namespace orvessa
