#pragma once

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableView;
class QWidget;

namespace orvessa {

class ScreenTicker;

// Every control of the main window, built at its place; members carry the
// control names, and index i of an array is control "Name(i)".
struct Form1Layout {
    QComboBox *Combo1 = nullptr;
    QLineEdit *ComBaudText = nullptr;
    QPushButton *Command4 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *cmdSave = nullptr;
    QGroupBox *Frame3 = nullptr;
    std::array<QRadioButton *, 2> Option2{};
    QGroupBox *Frame4 = nullptr;
    std::array<QCheckBox *, 2> chkCANIdTxt{};
    std::array<QLineEdit *, 2> CANIdTxt{};
    QCheckBox *chkAllId = nullptr;
    QGroupBox *Frame2 = nullptr;
    QCheckBox *chkFixData = nullptr;
    QCheckBox *chkInsertDataOnTop = nullptr;
    QCheckBox *chkTimeStamp = nullptr;
    QPushButton *smdSendCANMsg = nullptr;
    QGroupBox *Frame1 = nullptr;
    QTableView *Grid1 = nullptr;
    QPushButton *bClear = nullptr;
    QPushButton *bExit = nullptr;
    std::array<QLabel *, 2> Label3{};
    QListView *List1 = nullptr;
    QListView *List2 = nullptr;
    QCheckBox *Check1 = nullptr;
    QPushButton *Command1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QPushButton *Command2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // Builds the controls on `form` as they stand before start-up; layout
    // twips become pixels at the given logical DPI.
    // The list views catch up with their rows at ticks of ticker.
    static Form1Layout build(QWidget &form, double logicalDpi, ScreenTicker &ticker);
};

} // namespace orvessa
