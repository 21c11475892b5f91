/*
 * Compares the main window with tables of expected controls, positions, fonts and panel texts.
 * initTestCase() builds one Program that the tests share, so a change made to it by one test is
 * seen by those that run later. QtTest runs the slots in the order of their declaration, which is
 * why the tests that read the start-up texts come before the one that overwrites panels. Scaling
 * and the long folder are tested on separate objects, so that the shared window keeps its size and
 * folder.
 */
#include "tests/support/fakecommcontrol.h"
#include "ui/elidedlabel.h"
#include "ui/fonts.h"
#include "tests/support/recorders.h"
#include "ui/program.h"
#include "ui/statusbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace orvessa;

namespace {

// Gives the visible text whatever the widget's kind. QAbstractButton covers push buttons, radio
// buttons and check boxes in one cast. The table, the lists and the status bar match no cast and
// give an empty string, as their rows in controls_data() expect.
QString captionOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    return {};
}

// -1 for a control that cannot be ticked.
int checkedOf(const QWidget *widget)
{
    // A push button such as Command4 passes the cast but is not checkable, so it gives -1 just
    // like a label, for which the cast is null.
    auto *button = qobject_cast<const QAbstractButton *>(widget);
    return button && button->isCheckable() ? int(button->isChecked()) : -1;
}

// Pairs each object name with the layout's own pointer, so that controls() can tell whether both
// lead to the same widget. A name without an entry here yields null and fails that comparison, so
// a new row in controls_data() needs an entry as well. Members of an array carry their index in
// the name, as in "Option2(1)".
QHash<QString, QWidget *> controlsByName(const Form1Layout &ui)
{
    return {
        {"Combo1", ui.Combo1}, {"ComBaudText", ui.ComBaudText}, {"Command4", ui.Command4},
        {"Label1", ui.Label1}, {"Label2", ui.Label2}, {"Command3", ui.Command3}, {"cmdSave", ui.cmdSave},
        {"Frame3", ui.Frame3}, {"Option2(0)", ui.Option2[0]}, {"Option2(1)", ui.Option2[1]},
        {"Frame4", ui.Frame4}, {"chkCANIdTxt(0)", ui.chkCANIdTxt[0]}, {"CANIdTxt(0)", ui.CANIdTxt[0]},
        {"chkCANIdTxt(1)", ui.chkCANIdTxt[1]}, {"CANIdTxt(1)", ui.CANIdTxt[1]}, {"chkAllId", ui.chkAllId},
        {"Frame2", ui.Frame2}, {"chkFixData", ui.chkFixData}, {"chkInsertDataOnTop", ui.chkInsertDataOnTop},
        {"chkTimeStamp", ui.chkTimeStamp}, {"smdSendCANMsg", ui.smdSendCANMsg}, {"Frame1", ui.Frame1},
        {"Grid1", ui.Grid1}, {"bClear", ui.bClear}, {"bExit", ui.bExit}, {"Label3(0)", ui.Label3[0]},
        {"List1", ui.List1}, {"Label3(1)", ui.Label3[1]}, {"List2", ui.List2}, {"Check1", ui.Check1},
        {"Command1", ui.Command1}, {"Check2", ui.Check2}, {"Command2", ui.Command2},
        {"StatusBar1", ui.StatusBar1},
    };
}

// Short enough to fit its status panel unshortened, which longFolderIsElidedInTheMiddle() relies
// on. No test here saves, so the folder need not exist.
const QString kFolder = "/opt/orvessa";

} // namespace

// The main window as it stands after start-up.
class TstForm1Layout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controls_data();
    void controls();
    void textBoxesAndLooks();
    void geometry_data();
    void geometry();
    void fonts_data();
    void fonts();
    void statusPanels_data();
    void statusPanels();
    void longFolderIsElidedInTheMiddle();
    void longPanelTextsAreElided_data();
    void longPanelTextsAreElided();
    void window();

private:
    QWidget *control(const QString &name) const { return m_form->findChild<QWidget *>(name); }

    SteadyCounterClock m_clock;
    FakeCommControl m_comm;
    PortDevices m_ports;
    RecordingFeedback m_feedback;
    // Declared after the inputs it is built from, so it is destroyed before them. m_form points
    // into it and owns nothing.
    std::unique_ptr<Program> m_program;
    Form1 *m_form = nullptr;
};

void TstForm1Layout::initTestCase()
{
    // Has to come before the Program, so that the substitutes are known when the widgets get their
    // fonts. The window is then shown, because isVisible() and the panel widths are tested on it.
    installFontSubstitutions();
    m_program = std::make_unique<Program>(ProgramInputs{m_comm, m_ports, m_clock, m_feedback, kFolder, SpillSpace(QDir::tempPath())});
    m_form = &m_program->form1;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TstForm1Layout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("checked");
    QTest::addColumn<bool>("enabled");
    // The defaults suit the common case, an enabled control that cannot be ticked; check boxes and
    // radio buttons pass 0 or 1. Captions are compared exactly, with the blanks in "    COM 1" and
    // "View All ID " included.
    auto row = [](const char *name, const char *kind, const char *container, const char *caption,
                  int checked = -1, bool enabled = true) {
        QTest::newRow(name) << name << kind << container << caption << checked << enabled;
    };
    row("Combo1", "QComboBox", "Form1", "    COM 1");
    row("ComBaudText", "QLineEdit", "Form1", "921600,N,8,1");
    row("Command4", "QPushButton", "Form1", "Open Com");
    row("Label1", "QLabel", "Form1", "CAN Message Count");
    row("Label2", "QLabel", "Form1", "0");
    row("Command3", "QPushButton", "Form1", "Pause");
    row("cmdSave", "QPushButton", "Form1", "Save List2");
    row("Frame3", "QGroupBox", "Form1", "Display Tyte");
    row("Option2(0)", "QRadioButton", "Frame3", "Dec", 1);
    row("Option2(1)", "QRadioButton", "Frame3", "Hex", 0);
    row("Frame4", "QGroupBox", "Form1", "ID Filter (Hex)");
    row("chkCANIdTxt(0)", "QCheckBox", "Frame4", "", 0);
    row("CANIdTxt(0)", "QLineEdit", "Frame4", "000");
    row("chkCANIdTxt(1)", "QCheckBox", "Frame4", "", 0);
    row("CANIdTxt(1)", "QLineEdit", "Frame4", "000");
    row("chkAllId", "QCheckBox", "Frame4", "View All ID ", 1);
    row("Frame2", "QGroupBox", "Form1", "List Check box");
    row("chkFixData", "QCheckBox", "Frame2", "Fix Data Position", 0);
    row("chkInsertDataOnTop", "QCheckBox", "Frame2", "Insert Data On Top", 0);
    row("chkTimeStamp", "QCheckBox", "Frame2", "Time Stamp", 0);
    row("smdSendCANMsg", "QPushButton", "Form1", "Send CAN Message");
    row("Frame1", "QGroupBox", "Form1", "Orvessa ");
    row("Grid1", "QTableView", "Frame1", "");
    row("bClear", "QPushButton", "Frame1", "Clear");
    row("bExit", "QPushButton", "Frame1", "Exit");
    row("Label3(0)", "QLabel", "Form1", "List1");
    row("List1", "QListView", "Form1", "");
    row("Label3(1)", "QLabel", "Form1", "List2");
    row("List2", "QListView", "Form1", "");
    row("Check1", "QCheckBox", "Form1", "List1 View Enable", 0);
    row("Command1", "QPushButton", "Form1", "Clear List1");
    row("Check2", "QCheckBox", "Form1", "List2 View Enable", 0);
    row("Command2", "QPushButton", "Form1", "Clear List2");
    row("StatusBar1", "QStatusBar", "Form1", "");
}

void TstForm1Layout::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QString, caption);
    QFETCH(int, checked);
    QFETCH(bool, enabled);
    // Searching for all matches and asking for exactly one catches a name given twice, which
    // findChild() would hide by returning the first match.
    const QList<QWidget *> found = m_form->findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QWidget *widget = found.first();
    QCOMPARE(controlsByName(m_form->controls()).value(name), widget);
    // The class name comes from the meta-object, so it is that of the nearest class declared with
    // Q_OBJECT. A control replaced by such a subclass needs a new kind in its row.
    QCOMPARE(widget->metaObject()->className(), kind);
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(captionOf(widget), caption);
    QCOMPARE(checkedOf(widget), checked);
    QCOMPARE(widget->isEnabled(), enabled);
    QVERIFY(widget->isVisible());
}

void TstForm1Layout::textBoxesAndLooks()
{
    const Form1Layout &ui = m_form->controls();
    QVERIFY(ui.Combo1->isEditable());
    QCOMPARE(ui.ComBaudText->alignment(), Qt::AlignCenter);
    for (QLineEdit *edit : ui.CANIdTxt) {
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
        // Eight characters hold the largest 29-bit identifier, 1FFFFFFF.
        QCOMPARE(edit->maxLength(), 8);
    }
    QCOMPARE(ui.Label1->alignment(), Qt::AlignCenter);
    QCOMPARE(ui.Label2->alignment(), Qt::AlignCenter);
    QCOMPARE(ui.cmdSave->palette().color(QPalette::Button), QColor(0xC0, 0xC0, 0x00));
    // Both captions are exactly as large as their text needs, with no fixed size that could cut it
    // off.
    for (QLabel *caption : ui.Label3)
        QCOMPARE(caption->size(), caption->sizeHint());
}

// Sizes grow with dpi / 96, and halves round up: at 144 dpi Combo1's left edge is 571 * 1.5 =
// 856.5, which becomes 857, and its width 119 * 1.5 = 178.5 becomes 179. The status bar ends at
// 559 + 25 = 584, the height of the window.
void TstForm1Layout::geometry_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels"); // within the container
    QTest::addRow("Combo1 at 96 dpi") << 96.0 << "Combo1" << QRect(571, 8, 119, 32);
    QTest::addRow("Option2(1) within Frame3") << 96.0 << "Option2(1)" << QRect(8, 35, 54, 20);
    QTest::addRow("CANIdTxt(0) within Frame4") << 96.0 << "CANIdTxt(0)" << QRect(30, 18, 66, 21);
    QTest::addRow("Grid1 within Frame1") << 96.0 << "Grid1" << QRect(10, 16, 495, 259);
    QTest::addRow("StatusBar1 along the bottom") << 96.0 << "StatusBar1" << QRect(0, 559, 726, 25);
    QTest::addRow("Combo1 at 144 dpi rounds halves up") << 144.0 << "Combo1" << QRect(857, 12, 179, 48);
    QTest::addRow("List2 at 120 dpi") << 120.0 << "List2" << QRect(356, 464, 313, 168);
}

void TstForm1Layout::geometry()
{
    QFETCH(double, dpi);
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    // Lays the controls out in a bare widget, because the dpi can be passed in here whatever the
    // screen's real value is. The form is never shown; the positions are in place as soon as
    // build() returns.
    QWidget form;
    ScreenTicker ticker;
    Form1Layout::build(form, dpi, ticker);
    QWidget *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), pixels);
}

// The families are those of the installed substitutes, not the ones asked for. The sizes are
// multiples of 0.75 points, which makes whole pixels at 96 dpi: 8.25 points are 11 pixels and
// 15.75 are 21. Grid1 has its own row because a Qt child would otherwise inherit the bold face of
// Frame1.
void TstForm1Layout::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addRow("Combo1") << "Combo1" << "Liberation Sans Narrow" << 13.5 << false;
    QTest::addRow("Command4 bold") << "Command4" << "Liberation Sans Narrow" << 9.75 << true;
    QTest::addRow("Label2 in Arial") << "Label2" << "Liberation Sans" << 15.75 << false;
    QTest::addRow("chkAllId in the Chinese face") << "chkAllId" << "Carlito" << 9.75 << false;
    QTest::addRow("Frame1 caption") << "Frame1" << "Carlito" << 9.0 << true;
    QTest::addRow("Grid1 not bold inside bold Frame1") << "Grid1" << "Liberation Sans Narrow" << 8.25 << false;
    QTest::addRow("bExit") << "bExit" << "Liberation Sans Narrow" << 12.0 << true;
    QTest::addRow("CANIdTxt(0) takes the window font") << "CANIdTxt(0)" << "Liberation Sans Narrow" << 8.25 << false;
    QTest::addRow("Command1 takes the window font") << "Command1" << "Liberation Sans Narrow" << 8.25 << false;
    QTest::addRow("StatusBar1") << "StatusBar1" << "Liberation Sans Narrow" << 9.75 << false;
}

void TstForm1Layout::fonts()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    const QWidget *widget = control(name);
    QVERIFY(widget);
    // fontInfo() tells which font was really matched, while font() tells what was requested. The
    // family test therefore fails on a machine that lacks the substitute fonts.
    QCOMPARE(widget->fontInfo().family(), family);
    QCOMPARE(widget->font().pointSizeF(), points);
    QCOMPARE(widget->fontInfo().bold(), bold);
}

void TstForm1Layout::statusPanels_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // pixels; -1: the rest of the bar
    QTest::addRow("COM") << "COM" << "COM  1   921600,N,8,1" << 167;
    QTest::addRow("FilePath") << "FilePath" << kFolder << 322;
    QTest::addRow("Notice") << "Notice" << statusNoticeText() << -1;
}

void TstForm1Layout::statusPanels()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, width);
    const QStatusBar &bar = *m_form->controls().StatusBar1;
    QLabel *panel = statusPanel(bar, key);
    QVERIFY(panel);
    QCOMPARE(panel->text(), text);
    QVERIFY(bar.rect().contains(panel->geometry()));
    // The last panel takes what the others leave: of 726 pixels, 167 and 322 are fixed, which
    // leaves 237 before gaps and margins. That is why a lower bound of 200 is tested and not an
    // exact width.
    if (width < 0) {
        QCOMPARE(panel->geometry().right(), bar.rect().right());
        QVERIFY(panel->width() >= 200);
    } else {
        QCOMPARE(panel->width(), width);
    }
    QVERIFY(!statusPanel(bar, "Unknown"));
}

void TstForm1Layout::longFolderIsElidedInTheMiddle()
{
    const QString folder = "/home/someone/projects/bus-debugging/a-folder-with-a-long-name/orvessa/build";
    // A port of its own keeps this second Program from touching the one the shared window works
    // with.
    FakeCommControl comm;
    Program program({comm, m_ports, m_clock, m_feedback, folder, SpillSpace(QDir::tempPath())});
    auto *panel = dynamic_cast<ElidedLabel *>(statusPanel(*program.form1.controls().StatusBar1, "FilePath"));
    QVERIFY(panel);
    // Shortening affects the drawn text alone: text() and the tooltip keep the whole path, so code
    // that reads the panel still gets the full folder.
    QCOMPARE(panel->text(), folder);
    QCOMPARE(panel->toolTip(), folder);
    const QString shown = panel->shownText();
    QVERIFY2(shown.startsWith("/home/") && shown.endsWith("/build") && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    // The room for text is the contents rectangle less the indent. Measuring with the panel's own
    // font shows that the shortened text really fits.
    QVERIFY(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width() - panel->indent());
    QCOMPARE(dynamic_cast<ElidedLabel *>(statusPanel(*m_form->controls().StatusBar1, "FilePath"))->shownText(),
             kFolder);
}

void TstForm1Layout::longPanelTextsAreElided()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    auto *panel = dynamic_cast<ElidedLabel *>(statusPanel(*m_form->controls().StatusBar1, key));
    QVERIFY(panel);
    // Overwrites the panel of the shared window and does not put the old text back, so tests that
    // expect the start-up texts have to be declared before this one.
    panel->setText(text);
    const QString shown = panel->shownText();
    QCOMPARE(panel->text(), text);
    QVERIFY2(shown != text, qPrintable(shown));
    for (const QString &words : kept)
        QVERIFY2(shown.contains(words), qPrintable(shown));
    QVERIFY(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width() - panel->indent());
}

// The rows fix what is given up first. With 5000000 lines there is no room for the folder and the
// file name must survive whole; with 5 lines there is room for "in", an ellipsis and the end of
// the folder.
void TstForm1Layout::longPanelTextsAreElided_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");
    QTest::addRow("Notice: the folder goes before the file name")
        << "Notice" << "Saved 5000000 lines to 20261220_133247.txt in /home/someone/a-long-folder/orvessa"
        << QStringList {"Saved 5000000 lines to 20261220_133247.txt"};
    QTest::addRow("Notice: a folder with room left shows its end")
        << "Notice" << "Saved 5 lines to 20261220_133247.txt in /home/someone/a-long-folder/orvessa"
        << QStringList {"Saved 5 lines to 20261220_133247.txt in " + QString(QChar(0x2026))};
    // The expected words are no part of the full text: the panel switches to a shorter wording,
    // which keeps the port number, the state and the reason.
    QTest::addRow("COM: the wording goes before the state and the reason")
        << "COM" << "COM  16 lost, waiting for it: the device hung up"
        << QStringList {"COM  16 waiting: device hung up"};
}

void TstForm1Layout::window()
{
    QCOMPARE(m_form->objectName(), "Form1");
    QCOMPARE(m_form->windowTitle(), "Orvessa v1.02");
    QCOMPARE(m_form->size(), QSize(726, 584));
    // Equal limits are what fix the size, so the window cannot be resized; the missing minimize
    // and maximize buttons go with that.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!m_form->windowIcon().isNull());

    const QRect screen = m_form->screen()->geometry();
    const QRect outer = m_form->frameGeometry();
    // Compares the gaps on both sides, frame included. One pixel of difference is allowed because
    // an odd remainder cannot be halved: 1081 spare pixels split into 540 and 541.
    QVERIFY2(qAbs(outer.left() - (screen.right() - outer.right())) <= 1, "not centred across");
    QVERIFY2(qAbs(outer.top() - (screen.bottom() - outer.bottom())) <= 1, "not centred down");
}

QTEST_MAIN(TstForm1Layout)
#include "tst_form1layout.moc"
