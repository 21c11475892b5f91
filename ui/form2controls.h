#pragma once

#include "transmit/framefields.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace orvessa {

// The controls of the send window, laid out at their twips positions.
struct Form2Controls {
    QGroupBox *frame1 = nullptr;
    QGroupBox *frame2 = nullptr;
    std::array<QLineEdit *, kFieldCount> canPara {};
    std::array<QLabel *, kFieldCount> label1 {};
    QCheckBox *canChkBox = nullptr;
    QLineEdit *sendCanMsg = nullptr;
    QPushButton *sendCmd = nullptr;
    QPlainTextEdit *sendCanMsgList = nullptr;
    QPushButton *clearCmd = nullptr;
    QPushButton *command1 = nullptr;
    QGroupBox *frame3 = nullptr;
    QLabel *label2 = nullptr;
    QLineEdit *intervalVal = nullptr;
    QLabel *label4 = nullptr;
    QPushButton *autoCmd = nullptr;
    QPushButton *stopCmd = nullptr;
    QGroupBox *frame8 = nullptr;
    QLabel *label13 = nullptr;
    QLineEdit *txtTimeStart = nullptr;
    QLabel *label14 = nullptr;
    QLineEdit *txtTimeStop = nullptr;
    QLabel *label3 = nullptr;
    QLineEdit *text1 = nullptr;
};

// Creates every control as a child of form, with its name, place, size,
// font and caption; the form gets its fixed client size. Layout twips
// become pixels at the given logical DPI.
Form2Controls buildForm2Controls(QWidget *form, double logicalDpi);

// Puts back the values the controls hold when the window opens.
void applyStartValues(const Form2Controls &controls);

} // namespace orvessa
