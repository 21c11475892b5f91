/*
 * Checks how a newly opened Form2 is laid out, against a table of expected positions in twips.
 * QtTest runs init before each test row, so a row never sees what an earlier one did to the form.
 * inventory_data supplies one row per widget; inventory finds that widget by object name and
 * compares its parent, place, size, caption, enabled state and font. window covers the form as a
 * whole and the input limits of single fields. Twips are converted with the form's own logical
 * DPI, so the table does not depend on the screen's density.
 */
#include "common/twips.h"
#include "tests/support/fakecommcontrol.h"
#include "tests/support/recorders.h"
#include "transmit/qtticktimer.h"
#include "ui/form2.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

using namespace orvessa;

namespace {

// Group boxes keep their text in the title and the plain text edit in its document, so both are
// tried by cast first. Labels, line edits and buttons share a "text" property. A widget without
// one yields an invalid variant and so an empty string, which matches the rows that expect "".
QString captionOf(const QWidget *w)
{
    if (const auto *box = qobject_cast<const QGroupBox *>(w))
        return box->title();
    if (const auto *log = qobject_cast<const QPlainTextEdit *>(w))
        return log->toPlainText();
    return w->property("text").toString();
}

} // namespace

class TstForm2Layout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void inventory_data();
    void inventory();
    void window();

private:
    // findChild searches the whole tree below the form, so the frame a field sits in does not
    // matter. A name that is missing or belongs to another widget type gives null.
    QLineEdit *field(int i) { return m_form->findChild<QLineEdit *>(QStringLiteral("CANPara(%1)").arg(i)); }
    QLineEdit *edit(const QString &name) { return m_form->findChild<QLineEdit *>(name); }
    QCheckBox *checkBox() { return m_form->findChild<QCheckBox *>("CANChkBox"); }
    QPlainTextEdit *log() { return m_form->findChild<QPlainTextEdit *>("SendCANMsgList"); }

    // The form built in init is handed these four objects. They are declared before m_form and are
    // therefore destroyed after it; keep that order.
    FakeCommControl m_comm;
    RecordingFeedback m_feedback;
    QtTickTimer m_sendTimer;
    QtTickTimer m_settleTimer;
    std::unique_ptr<Form2> m_form;
};

void TstForm2Layout::init()
{
    // The new form is built before the assignment destroys the previous one, so from the second
    // row on two forms briefly exist with the same comm control and timers.
    m_form = std::make_unique<Form2>(m_comm, m_feedback, m_sendTimer, m_settleTimer);
    m_form->open();
}

void TstForm2Layout::inventory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    // Left, top, width and height, counted from the container's corner and not from the form's:
    // 75, 150 for Frame2 is measured inside Frame1.
    QTest::addColumn<QRect>("twips"); // width 0: sized to its caption
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    QTest::addRow("Frame1") << "Frame1" << "Form2" << QRect(120, 120, 7935, 4665) << "" << true;
    QTest::addRow("Frame2") << "Frame2" << "Frame1" << QRect(75, 150, 3915, 1590) << "CAN Message" << true;
    QTest::addRow("CANPara(0)") << "CANPara(0)" << "Frame2" << QRect(225, 450, 1515, 315) << "000" << true;
    QTest::addRow("CANPara(1)") << "CANPara(1)" << "Frame2" << QRect(1900, 450, 465, 315) << "0" << true;
    QTest::addRow("CANPara(2)") << "CANPara(2)" << "Frame2" << QRect(2525, 450, 465, 315) << "0" << true;
    QTest::addRow("CANPara(3)") << "CANPara(3)" << "Frame2" << QRect(3150, 450, 465, 315) << "0" << true;
    // The data fields are not evenly spaced: the steps are mostly 482 twips, but 504 before the
    // fifth and 460 before the sixth. The places are therefore listed and not computed.
    const int dataLefts[] = {75, 557, 1039, 1521, 2025, 2485, 2967, 3450};
    const int labelLefts[] = {150, 632, 1114, 1596, 2078, 2560, 3042, 3525};
    // k = 0 gives CANPara(4) at 75 with Label1(0) reading "D1"; k = 7 gives CANPara(11) at 3450
    // with Label1(7) reading "D8".
    for (int k = 0; k < 8; ++k) {
        const QString data = QStringLiteral("CANPara(%1)").arg(4 + k);
        QTest::addRow("%s", qPrintable(data)) << data << "Frame2" << QRect(dataLefts[k], 1125, 390, 315) << "00"
                                              << true;
        const QString label = QStringLiteral("Label1(%1)").arg(k);
        QTest::addRow("%s", qPrintable(label)) << label << "Frame2" << QRect(labelLefts[k], 900, 0, 0)
                                               << QStringLiteral("D%1").arg(k + 1) << true;
    }
    QTest::addRow("Label1(8)") << "Label1(8)" << "Frame2" << QRect(675, 225, 0, 0) << "ID (Hex)" << true;
    QTest::addRow("Label1(9)") << "Label1(9)" << "Frame2" << QRect(1950, 225, 0, 0) << "Mode" << true;
    QTest::addRow("Label1(10)") << "Label1(10)" << "Frame2" << QRect(2550, 225, 0, 0) << "RTR" << true;
    QTest::addRow("Label1(11)") << "Label1(11)" << "Frame2" << QRect(3225, 225, 0, 0) << "DLC" << true;
    QTest::addRow("CANChkBox") << "CANChkBox" << "Frame1" << QRect(75, 1875, 1590, 315) << "Use CAN Message"
                               << true;
    // Disabled at the opening, while window() expects CANChkBox to be checked.
    QTest::addRow("SendCANMsg") << "SendCANMsg" << "Frame1" << QRect(75, 2520, 3915, 315) << "" << false;
    QTest::addRow("SendCmd") << "SendCmd" << "Frame1" << QRect(4080, 2520, 1500, 315) << "Send Command" << true;
    QTest::addRow("SendCANMsgList") << "SendCANMsgList" << "Frame1" << QRect(75, 3000, 5475, 1635) << "" << true;
    QTest::addRow("ClearCmd") << "ClearCmd" << "Frame1" << QRect(5880, 3240, 1065, 390) << "Clear" << true;
    QTest::addRow("Command1") << "Command1" << "Frame1" << QRect(5880, 3840, 1065, 390) << "Exit" << true;
    QTest::addRow("Frame3") << "Frame3" << "Frame1" << QRect(4320, 150, 2055, 1215)
                            << "Timer mode (fixed period)" << true;
    QTest::addRow("Label2") << "Label2" << "Frame3" << QRect(240, 293, 0, 0) << "Interval" << true;
    QTest::addRow("IntervalVal") << "IntervalVal" << "Frame3" << QRect(840, 240, 735, 300) << "500" << true;
    QTest::addRow("Label4") << "Label4" << "Frame3" << QRect(1680, 300, 0, 0) << "ms" << true;
    QTest::addRow("AutoCmd") << "AutoCmd" << "Frame3" << QRect(120, 720, 840, 390) << "Start" << true;
    // Nothing is being sent at the opening, so Start is enabled and Stop is not.
    QTest::addRow("StopCmd") << "StopCmd" << "Frame3" << QRect(1080, 720, 840, 390) << "Stop" << false;
    QTest::addRow("Frame8") << "Frame8" << "Frame1" << QRect(4320, 1440, 3435, 915) << "Timer mode  (Date/Time)"
                            << true;
    QTest::addRow("Label13") << "Label13" << "Frame8" << QRect(60, 240, 735, 255) << "Start time" << true;
    QTest::addRow("txtTimeStart") << "txtTimeStart" << "Frame8" << QRect(780, 240, 2535, 285) << "Time Start"
                                  << true;
    QTest::addRow("Label14") << "Label14" << "Frame8" << QRect(60, 540, 735, 255) << "Stop time" << true;
    QTest::addRow("txtTimeStop") << "txtTimeStop" << "Frame8" << QRect(780, 540, 2535, 285) << "Time Stop"
                                 << true;
    QTest::addRow("Label3") << "Label3" << "Frame1" << QRect(5760, 2400, 0, 0) << "sendcount" << true;
    QTest::addRow("Text1") << "Text1" << "Frame1" << QRect(5760, 2640, 1935, 375) << "" << true;
}

void TstForm2Layout::inventory()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    // A failed QVERIFY2 returns from the function, so the lines below can use w without a further
    // check.
    const auto *w = m_form->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->parentWidget()->objectName(), container);
    const double dpiX = m_form->logicalDpiX();
    const double dpiY = m_form->logicalDpiY();
    // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and Frame1's 120, 120 becomes 8,
    // 8. The two directions use separate DPI values.
    QCOMPARE(w->pos(), QPoint(twipsToPixels(twips.x(), dpiX), twipsToPixels(twips.y(), dpiY)));
    // The width alone decides; a row with width 0 has its height ignored as well.
    if (twips.width() > 0)
        QCOMPARE(w->size(), QSize(twipsToPixels(twips.width(), dpiX), twipsToPixels(twips.height(), dpiY)));
    else
        QCOMPARE(w->size(), w->sizeHint());
    QCOMPARE(captionOf(w), caption);
    QCOMPARE(w->isEnabled(), enabled);
    // The parenthesis belongs to the prefix: Label13 and Label14 must not match it, as they are
    // expected to have the form's font.
    if (name.startsWith("Label1(")) {
        QCOMPARE(w->font().family(), QString("新細明體"));
        QCOMPARE(w->font().pointSizeF(), 9.75);
    } else {
        QCOMPARE(w->font(), m_form->font());
    }
}

void TstForm2Layout::window()
{
    QCOMPARE(m_form->windowTitle(), QString("Send CAN Message"));
    // At 96 dpi this is 543 by 321 pixels. With the minimum and the maximum both equal to it, the
    // window cannot be resized.
    const QSize client(twipsToPixels(8145, m_form->logicalDpiX()), twipsToPixels(4815, m_form->logicalDpiY()));
    QCOMPARE(m_form->size(), client);
    QCOMPARE(m_form->minimumSize(), client);
    QCOMPARE(m_form->maximumSize(), client);
    QVERIFY(!(m_form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(m_form->windowFlags() & Qt::WindowCloseButtonHint);
    // Both centres are whole pixels, so rounding can put them one pixel apart in each direction;
    // hence a distance of up to 2.
    const QPoint offCentre = m_form->frameGeometry().center() - m_form->screen()->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2, "centred on the screen");
    QVERIFY(checkBox()->isChecked());
    // Three digits is the limit with the mode field at "0", as it is at the opening.
    QCOMPARE(field(0)->maxLength(), 3);
    QCOMPARE(field(1)->maxLength(), 1);
    QCOMPARE(field(3)->maxLength(), 1);
    QCOMPARE(field(11)->maxLength(), 2);
    QCOMPARE(edit("IntervalVal")->maxLength(), 5);
    // Alignment is a set of flags, so the test is for the horizontal bit and leaves the vertical
    // one open.
    QVERIFY(field(4)->alignment() & Qt::AlignHCenter);
    QVERIFY(edit("IntervalVal")->alignment() & Qt::AlignHCenter);
    QVERIFY(edit("txtTimeStart")->alignment() & Qt::AlignHCenter);
    QVERIFY(log()->isReadOnly());
    QCOMPARE(log()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

QTEST_MAIN(TstForm2Layout)
#include "tst_form2layout.moc"
