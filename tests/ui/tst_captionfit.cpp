/*
 * Checks that the texts of the program's windows fit where they are drawn. initTestCase() builds
 * and shows one Program that all tests share; the data functions then collect pairs of a control
 * and a text, including texts a control takes only later. For each pair roomOf() works out the
 * rectangle and alignment the control draws with, and misfit() lays the text out there with the
 * control's own font and reports any overrun. Status panels are judged by their shortened text,
 * grid headers by the visible part of their section, and a last test looks at the glyphs
 * themselves.
 */
#include "tests/support/fakecommcontrol.h"
#include "tests/support/recorders.h"
#include "ui/copyrows.h"
#include "ui/elidedlabel.h"
#include "ui/fonts.h"
#include "bus/idfilter.h"
#include "ui/overviewtotals.h"
#include "capture/captureexport.h"
#include "ui/dbcfiles.h"
#include "ui/logdialogs.h"
#include "ui/program.h"
#include "ui/statusbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QSpinBox>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <QTextLayout>

using namespace orvessa;

namespace {

// Where a control draws its text, as its style lays it out.
struct TextRoom {
    // Left as it is by default, this rectangle is invalid, which is how roomOf() reports a control
    // it cannot measure.
    QRect rect;
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
    // Off for group box titles, which are held to their width alone.
    bool checkHeight = true;
};

// Fills a style option by hand, because the one a button paints with is not open to callers, and
// asks the style for the contents rectangle. Check boxes and radio buttons need their own element,
// since their text starts after the indicator; other buttons are measured as push buttons with
// centred text.
TextRoom buttonRoom(const QAbstractButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    int flags = Qt::AlignCenter;
    if (qobject_cast<const QCheckBox *>(&button)) {
        element = QStyle::SE_CheckBoxContents;
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<const QRadioButton *>(&button)) {
        element = QStyle::SE_RadioButtonContents;
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (auto *push = qobject_cast<const QPushButton *>(&button); push && push->autoDefault()) {
        // A style may set aside space around an auto-default button for its default indicator,
        // which leaves less for the text. Without this flag the room could come out too large.
        option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    return {button.style()->subElementRect(element, &option, &button), flags};
}

// The style places the title; its left edge and height are kept, but the width is replaced. For a
// box 200 px wide with a title starting at 9, the room is 191 px.
TextRoom groupRoom(const QGroupBox &box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The title may run up to the frame's right edge, no further.
    return {QRect(label.left(), label.top(), box.width() - label.left(), label.height()), int(Qt::AlignLeft),
            false};
}

// Repeats the steps by which QLabel finds its text rectangle: contents, less the margin on all
// sides, less an indent on the side the text is aligned to. Centred text gets no indent.
TextRoom labelRoom(const QLabel &label)
{
    QRect rect = label.contentsRect().marginsRemoved(QMargins(label.margin(), label.margin(), label.margin(),
                                                              label.margin()));
    const Qt::Alignment align = label.alignment();
    int indent = label.indent();
    // A negative indent means the label picks one itself: half the width of an x when it has a
    // frame, so 3 px for an x of 7. Without a frame the value stays negative and both shifts below
    // are skipped.
    if (indent < 0 && label.frameWidth() > 0)
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0 && (align & Qt::AlignLeft))
        rect.setLeft(rect.left() + indent);
    if (indent > 0 && (align & Qt::AlignRight))
        rect.setRight(rect.right() - indent);
    // With the wrap flag the measured text breaks into lines as the label's does, so a wrapping
    // label that is too small shows up mainly as too tall.
    return {rect, int(align) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0)};
}

TextRoom lineEditRoom(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // The option must describe the frame as the edit has it: a width of 0 when it is frameless, or
    // the style would take off a border that is not drawn.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.state |= QStyle::State_Sunken;
    QRect rect = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    rect = rect.marginsRemoved(edit.textMargins());
    // The margins QLineEdit keeps inside its contents.
    rect.adjust(2, 1, -2, -1);
    return {rect, int(edit.alignment())};
}

TextRoom comboRoom(const QComboBox &combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    return {combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo)};
}

// An editable combo box matches none of these kinds and gets an invalid room. Its text is drawn by
// its inner line edit, so that edit has to be passed instead, as captions_data() does for Combo1.
TextRoom roomOf(const QWidget &widget)
{
    if (auto *combo = qobject_cast<const QComboBox *>(&widget); combo && !combo->isEditable())
        return comboRoom(*combo);
    if (auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return buttonRoom(*button);
    if (auto *box = qobject_cast<const QGroupBox *>(&widget))
        return groupRoom(*box);
    if (auto *label = qobject_cast<const QLabel *>(&widget))
        return labelRoom(*label);
    if (auto *edit = qobject_cast<const QLineEdit *>(&widget))
        return lineEditRoom(*edit);
    return {};
}

// Gives nothing for combo and spin boxes, whose texts depend on the item or value shown;
// captions_data() adds those itself.
QString textOf(const QWidget &widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (auto *box = qobject_cast<const QGroupBox *>(&widget))
        return box->title();
    if (auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(&widget))
        return edit->text();
    return {};
}

// Empty when the text fits, else what is wrong.
QString misfit(const QWidget &widget, const TextRoom &room, const QString &text)
{
    const QFontMetrics metrics = widget.fontMetrics();
    // The text is laid out in the room with its alignment, so an overrun can appear on either
    // side: 120 px centred in a room of 100 starts about 10 px left of it. That is why both edges
    // are compared, not just the widths.
    const QRect needed = metrics.boundingRect(room.rect, room.flags, text);
    const bool wide = needed.left() < room.rect.left() || needed.right() > room.rect.right();
    const bool tall = room.checkHeight && (needed.top() < room.rect.top() || needed.bottom() > room.rect.bottom());
    if (!wide && !tall)
        return {};
    return QStringLiteral("\"%1\" needs %2x%3 px, has %4x%5 (%6 at %7 pt)")
        .arg(text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.rect.width())
        .arg(room.rect.height())
        .arg(widget.fontInfo().family())
        .arg(widget.font().pointSizeF());
}

// The one run of glyphs a text of one script is drawn with.
QGlyphRun glyphRun(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.size() == 1 ? runs.first() : QGlyphRun();
}

} // namespace

// Every caption, label, header and button text of both windows fits the room
// its control gives it, with the fonts the program substitutes, at the DPI
// of the screen the test runs on (CTest runs it on screens of 96, 120 and
// 144 DPI).
class TstCaptionFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void captions_data();
    void captions();
    void panelTexts_data();
    void panelTexts();
    void gridHeaders_data();
    void gridHeaders();
    void chineseFace();

private:
    void addRow(const QWidget &widget, const QString &text, const QString &name = {});

    // These are handed to the program and declared ahead of it, so they are destroyed after it.
    FakeCommControl m_comm;
    PortDevices m_ports;
    SteadyCounterClock m_clock;
    RecordingFeedback m_feedback;
    // Built in initTestCase() rather than with the test object, because the font substitutions
    // have to be in place first. The data rows hold plain pointers to its widgets, so it must live
    // until the last test has run.
    std::unique_ptr<Program> m_program;
    // Record… and Replay… ask these after the file; the overview owns them.
    RecordSplitDialog *m_recordSplit = nullptr;
    ReplayOptionsDialog *m_replayOptions = nullptr;
};

void TstCaptionFit::initTestCase()
{
    const double expected = qEnvironmentVariable("ORVESSA_TEST_DPI", "96").toDouble();
    // Results hold for one DPI only, so a screen other than the one asked for ends the run here:
    // when initTestCase() fails, QtTest runs none of the tests.
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), expected);
    // Has to come before the first widget is made, so that fonts resolve to the substitutes from
    // the start.
    installFontSubstitutions();
    m_program = std::make_unique<Program>(
        ProgramInputs{m_comm, m_ports, m_clock, m_feedback, QStringLiteral("/opt/orvessa"), SpillSpace(QDir::tempPath())});
    // Each window is shown and waited for because the sizes measured later are those of the
    // finished layout; a window not yet shown may still have provisional ones.
    m_program->form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->form1));
    m_program->form2.open();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->form2));
    m_program->overview.open();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->overview));
    m_program->signalSend.open();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->signalSend));
    m_program->signalPlot.open();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->signalPlot));
    m_program->signalPanel.files().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->signalPanel.files()));
    // As children of the overview, both dialogs are also reached by the findChildren() search over
    // that window, which is where their named labels and buttons come from.
    m_recordSplit = new RecordSplitDialog(&m_program->overview);
    m_replayOptions = new ReplayOptionsDialog(&m_program->overview);
    for (QDialog *dialog : {static_cast<QDialog *>(m_recordSplit), static_cast<QDialog *>(m_replayOptions)}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
    QCOMPARE(m_program->form1.logicalDpi(), expected);
}

void TstCaptionFit::addRow(const QWidget &widget, const QString &text, const QString &name)
{
    const QString window = widget.window()->objectName();
    const QString control = name.isEmpty() ? widget.objectName() : name;
    // The text is part of the row name because one control can have many rows, and a failure
    // should tell which of its texts is too long.
    QTest::addRow("%s %s \"%s\"", qPrintable(window), qPrintable(control), qPrintable(text)) << &widget << text;
}

void TstCaptionFit::captions_data()
{
    QTest::addColumn<const QWidget *>("widget");
    QTest::addColumn<QString>("text");
    const QWidget *windows[] = {&m_program->form1,      &m_program->form2,      &m_program->overview,
                                &m_program->signalSend, &m_program->signalPlot, &m_program->signalPanel.files()};
    for (const QWidget *window : windows) {
        for (const QWidget *widget : window->findChildren<QWidget *>()) {
            const QString name = widget->objectName();
            // Controls without a name could not be told apart in a report. Names starting with qt_
            // belong to parts Qt creates inside its widgets, such as the edit of a spin box.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;
            const QString text = textOf(*widget);
            if (!text.isEmpty())
                addRow(*widget, text);
        }
    }
    // Texts the controls take later on.
    const Form1Layout &ui = m_program->form1.controls();
    // The text is not set on the control, only measured in the room it has now. A control that
    // resized itself to its text would still be judged by its present size.
    addRow(*ui.Command4, QStringLiteral("Close Com"));
    addRow(*ui.Command3, QStringLiteral("Enable"));
    QLabel *comPanel = statusPanel(*ui.StatusBar1, QString::fromLatin1(kComPanelKey));
    addRow(*comPanel, QStringLiteral("COM  16   921600,N,8,1"));
    addRow(*comPanel, QStringLiteral("Open COM 16 Error !"));
    // The editable combo's inner edit has the room, but the row goes under the combo's own name.
    for (int i = 0; i < ui.Combo1->count(); ++i)
        addRow(*ui.Combo1->lineEdit(), ui.Combo1->itemText(i), ui.Combo1->objectName());
    const Overview &overview = m_program->overview;
    addRow(*overview.findChild<QLabel *>("OverviewTotals"), widestTotalsText());
    addRow(*overview.findChild<QPushButton *>("OverviewRecord"), QStringLiteral("Stop Recording"));
    addRow(*overview.findChild<QPushButton *>("OverviewReplayPause"), QStringLiteral("Resume"));
    // Takes the message from the filter reader itself by giving it a range that does not read, so
    // a reworded message is measured as well.
    addRow(*overview.findChild<QLabel *>("OverviewFilterProblem"),
           QString::fromStdString(IdFilter::read("100-XYZ").error()));
    addRow(*overview.findChild<QLabel *>("OverviewSignalSummary"),
           QStringLiteral("Signals: 1000 messages from 10 DBC files, with errors (\"DBC…\" lists them); "
                          "double-click a row above to show its signals"));
    addRow(*m_program->signalSend.findChild<QLabel *>("SignalSendCount"), QStringLiteral("1000000000"));
    // The log dialogs' form labels and buttons have no names of their own:
    // a label goes by the control it stands for, a button by its text.
    for (const QDialog *dialog : {static_cast<QDialog *>(m_recordSplit), static_cast<QDialog *>(m_replayOptions)}) {
        // Labels with a name were already added by the search over the overview, so just the
        // unnamed ones are taken; the same holds for the buttons below.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            if (label->objectName().isEmpty() && label->buddy())
                addRow(*label, label->text(), label->buddy()->objectName() + "Label");
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->objectName().isEmpty())
                addRow(*button, button->text(), QStringLiteral("button"));
        // What their spin boxes and lists show: the special text, the largest value, every item.
        for (const QSpinBox *spin : dialog->findChildren<QSpinBox *>()) {
            // The search above skipped this inner edit for its qt_ name, so it is added here under
            // the name of its spin box.
            const QLineEdit &edit = *spin->findChild<QLineEdit *>();
            addRow(edit, spin->prefix() + QString::number(spin->maximum()) + spin->suffix(), spin->objectName());
            // A spin box shows this text in place of its minimum value, and it can be longer than
            // the largest number.
            if (!spin->specialValueText().isEmpty())
                addRow(edit, spin->specialValueText(), spin->objectName());
        }
        for (const QComboBox *combo : dialog->findChildren<QComboBox *>())
            for (int i = 0; i < combo->count(); ++i)
                addRow(*combo, combo->itemText(i), combo->objectName());
    }
}

void TstCaptionFit::captions()
{
    QFETCH(const QWidget *, widget);
    QFETCH(QString, text);
    const TextRoom room = roomOf(*widget);
    // Without this check an unknown kind of control would be measured against an empty rectangle
    // and reported as a text too long.
    QVERIFY2(room.rect.isValid(), "a kind of control this test does not know");
    const QString problem = misfit(*widget, room, text);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Texts longer than their status panel: what is shown fits and keeps the
// words that matter; the rest is left out, the least important first.
void TstCaptionFit::panelTexts_data()
{
    // Each entry of "kept" is looked for on its own in the shown text, so what lies between two
    // entries may be cut. An entry equal to the whole text, as in the first row, means nothing may
    // be cut.
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");
    const auto row = [](const char *panel, const QString &text, const QStringList &kept) {
        QTest::addRow("%s \"%s\"", panel, qPrintable(text)) << QString::fromLatin1(panel) << text << kept;
    };
    row(kComPanelKey, "COM  16   921600,N,8,1", {"COM  16   921600,N,8,1"});
    row(kComPanelKey, "COM  1 lost, waiting for it: the device hung up", {"COM  1", "waiting", "device hung up"});
    row(kComPanelKey, "COM  16 lost, waiting for it: Input/output error", {"COM  16", "waiting", "Input/output"});
    row(kComPanelKey, "COM  16 lost: the device hung up", {"COM  16 lost", "the device"});
    row(kNoticePanelKey, "Saved 1 120 lines to 20260101_120000.txt in /home/ux3/Documents/Orvessa",
        {"Saved 1 120 lines", "20260101_120000.txt"});
    row(kNoticePanelKey, "No identifier filter ticked: the table shows and counts no frames",
        {"No identifier filter ticked"});
    row(kNoticePanelKey, "Port closed or paused: periodic sending sends nothing", {"Port closed or paused"});
    row(kNoticePanelKey, "Interval 0 ms: periodic sending sends nothing", {"Interval 0 ms"});
    row(kNoticePanelKey, "Interval \"abc\" does not read: still sending every 32767 ms", {"Interval \"abc\" does not"});
    row(kNoticePanelKey, "COM 16 now stands for /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0",
        {"COM 16 now stands for", "port0"});
    row(kNoticePanelKey, "COM 16 kept: \"/dev/nowhere\" is no port of the list and no serial device (No such file "
                         "or directory)", {"COM 16 kept"});
    row(kNoticePanelKey, "COM 16 kept while open: close it to name /dev/ttyUSB0 for it", {"COM 16 kept while open"});
    row(kNoticePanelKey, "COM 16 kept: an empty name names no device", {"COM 16 kept"});
    row(kNoticePanelKey, "Line busy: 123 456 sends refused", {"Line busy: 123 456 sends refused"});
    DbcDatabase noMessage;
    noMessage.addBytes("VERSION \"\"\n", "empty.dbc");
    // One database holds no file, the other a file without messages. Both must give a refusal,
    // since the result is dereferenced unchecked. What has to stay is the part before the first
    // colon and the words "nothing exported".
    for (const DbcDatabase &database : {DbcDatabase(), noMessage}) {
        const QString refused = QString::fromStdString(*signalExportRefusal(database));
        row(kNoticePanelKey, refused, {refused.section(QLatin1String(": "), 0, 0), "nothing exported"});
    }
    CopiedRows cut;
    cut.copied = kCopyRowLimit;
    // More selected than copied makes the copy incomplete; for a complete one the notice would be
    // empty and there would be nothing to measure.
    cut.selected = 3'000'000;
    const QString copied = copiedNotice(cut);
    // The kept words run from the start through " of ", so the number copied must stay readable
    // while the rest may go.
    row(kNoticePanelKey, copied, {copied.section(QLatin1String(" of "), 0, 0) + " of "});
}

void TstCaptionFit::panelTexts()
{
    QFETCH(QString, panel);
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    auto *label = dynamic_cast<ElidedLabel *>(statusPanel(*m_program->form1.controls().StatusBar1, panel));
    QVERIFY(label);
    const QString before = label->text();
    label->setText(text);
    // Read before the old text is put back, as it follows the label's current text. The panel is
    // shared by all rows, so each leaves it as it was.
    const QString shown = label->shownText();
    label->setText(before);
    // Measures the shortened text, not the full one: the label has to cut enough for the rest to
    // fit, and the loop below checks that it did not cut too much.
    const QString problem = misfit(*label, roomOf(*label), shown);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    for (const QString &words : kept)
        QVERIFY2(shown.contains(words), qPrintable(QStringLiteral("\"%1\" shows as \"%2\"").arg(words, shown)));
}

void TstCaptionFit::gridHeaders_data()
{
    QTest::addColumn<const QTableView *>("grid");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("text");
    // Declared const to match the column's type exactly, which QtTest checks when a value is
    // streamed into a row.
    const QTableView *grid1 = m_program->form1.controls().Grid1;
    const QHeaderView &header = *grid1->horizontalHeader();
    for (int section = 0; section < header.count(); ++section) {
        const QString text = header.model()->headerData(section, Qt::Horizontal).toString();
        QTest::addRow("Grid1 column %d \"%s\"", section, qPrintable(text)) << grid1 << section << text;
    }
    // The header can also take these two spellings, which the model does not return at this point,
    // so they are added by hand.
    QTest::addRow("Grid1 column 2 in hexadecimal") << grid1 << 2 << "ID(hex)";
    QTest::addRow("Grid1 column 2 after a wrap in hexadecimal") << grid1 << 2 << "ID(Hex)";
    const auto *overviewGrid = m_program->overview.findChild<QTableView *>("OverviewGrid");
    for (int section = 0; section < overviewGrid->horizontalHeader()->count(); ++section) {
        const QString text = overviewGrid->model()->headerData(section, Qt::Horizontal).toString();
        QTest::addRow("OverviewGrid column %d \"%s\"", section, qPrintable(text)) << overviewGrid << section << text;
    }
    const auto *signalTable = m_program->signalSend.findChild<QTableView *>("SignalSendSignals");
    for (int section = 0; section < signalTable->horizontalHeader()->count(); ++section) {
        const QString text = signalTable->model()->headerData(section, Qt::Horizontal).toString();
        QTest::addRow("SignalSendSignals column %d \"%s\"", section, qPrintable(text)) << signalTable << section << text;
    }
}

void TstCaptionFit::gridHeaders()
{
    QFETCH(const QTableView *, grid);
    QFETCH(int, section);
    QFETCH(QString, text);
    const QHeaderView &header = *grid->horizontalHeader();
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const QRect whole(header.sectionViewportPosition(section), 0, header.sectionSize(section), header.height());
    // The text is centred on the whole section, of which the view may show less.
    const QRect shown = whole.intersected(header.viewport()->rect()).adjusted(margin, 0, -margin, 0);
    const QRect centred = header.fontMetrics().boundingRect(whole, Qt::AlignCenter, text);
    const bool cut = centred.left() < shown.left() || centred.right() > shown.right()
        || centred.height() > whole.height();
    QVERIFY2(!cut, qPrintable(QStringLiteral("\"%1\" needs %2 px at %3, has %4 px from %5 (%6 at %7 pt)")
                                  .arg(text)
                                  .arg(centred.width())
                                  .arg(centred.left())
                                  .arg(shown.width())
                                  .arg(shown.left())
                                  .arg(header.fontInfo().family())
                                  .arg(header.font().pointSizeF())));
}

// The Traditional Chinese layout face draws Latin letters proportionally
// and Chinese characters from a face that has them.
void TstCaptionFit::chineseFace()
{
    const QFont font = m_program->form1.controls().chkAllId->font();
    const QGlyphRun latin = glyphRun(font, QStringLiteral("iW"));
    const QGlyphRun chinese = glyphRun(font, QStringLiteral("全部"));
    // Different families show that the Chinese characters do not come from the Latin face. If both
    // runs came back empty, their names would be equal and this fails too.
    QVERIFY2(latin.rawFont().familyName() != chinese.rawFont().familyName(),
             qPrintable(latin.rawFont().familyName()));
    const QList<QPointF> advances = latin.rawFont().advancesForGlyphIndexes(latin.glyphIndexes());
    QCOMPARE(advances.size(), 2);
    // In a fixed-width face both letters would advance equally, so a narrower i proves the face
    // proportional.
    QVERIFY2(advances.at(0).x() < advances.at(1).x(), "i as wide as W");
    QCOMPARE(chinese.glyphIndexes().size(), 2);
    // Glyph index 0 stands for a character the font lacks, which would be drawn as an empty box.
    QVERIFY(!chinese.glyphIndexes().contains(0));
}

// Widgets and fonts need the full application object, so the variant without a GUI will not do
// here.
QTEST_MAIN(TstCaptionFit)
#include "tst_captionfit.moc"
