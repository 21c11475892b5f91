#include "ui/framerepaints.h"
#include "ui/sentlogview.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace orvessa;

namespace {

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// The send window's log box and repaint pacing: what a reader finds is
// current at once, what the screen shows catches up within a frame.
class TstSentLog : public QObject {
    Q_OBJECT
private slots:
    void logTextIsCurrentAtOnce();
    void logViewCatchesUp();
    void pacedWindowRepaintsOncePerFrame();
};

void TstSentLog::logTextIsCurrentAtOnce()
{
    QPlainTextEdit box;
    box.setReadOnly(true);
    SentLogView log(&box);
    QString expected;
    for (int i = 0; i < 300; ++i) {
        const QString line = QStringLiteral("t%1 ").arg(i, 4, 10, QLatin1Char('0'));
        log.append(line);
        expected += line;
        QCOMPARE(box.toPlainText().size(), expected.size());
        QCOMPARE(box.textCursor().position(), expected.size());
    }
    QCOMPARE(box.toPlainText(), expected);
    QCOMPARE(box.document()->blockCount(), 1);

    // A caret the user put elsewhere goes back to the end with the next line.
    QTextCursor start(box.document());
    box.setTextCursor(start);
    log.append("end ");
    QCOMPARE(box.textCursor().position(), expected.size() + 4);
    QVERIFY(!box.textCursor().hasSelection());

    log.clear();
    QCOMPARE(box.toPlainText(), QString());
    log.append("a ");
    QCOMPARE(box.toPlainText(), QString("a "));
    // Emptying the box the widget's own way keeps the log's document.
    const QTextDocument *document = box.document();
    box.clear();
    QCOMPARE(box.document(), document);
    log.append("b ");
    QCOMPARE(box.toPlainText(), QString("b "));
    QCOMPARE(box.textCursor().position(), 2);
}

void TstSentLog::logViewCatchesUp()
{
    QPlainTextEdit box;
    box.setReadOnly(true);
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box.resize(365, 109);
    SentLogView log(&box);
    FrameRepaints repaints(&box);
    QObject::connect(&repaints, &FrameRepaints::aboutToRepaint, &box, [&log] { log.catchUp(); });
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (int i = 0; i < 600; ++i)
        log.append("t0000 ");
    QScrollBar *bar = box.verticalScrollBar();
    // The newest text comes into view with the next repaint, scrolled to the end.
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    const int lines = bar->maximum();

    log.clear();
    QTRY_COMPARE(bar->maximum(), 0);
    // Paced, the catch-up waits for the frame's end, then comes with its repaint.
    repaints.setPaced(true);
    for (int i = 0; i < 600; ++i)
        log.append("t0000 ");
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), 0);
    QTRY_COMPARE(bar->maximum(), lines);
    QCOMPARE(bar->value(), bar->maximum());
}

void TstSentLog::pacedWindowRepaintsOncePerFrame()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel("0");
    layout->addWidget(label);
    FrameRepaints repaints(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PaintCounter counter(label);

    repaints.setPaced(true);
    for (int i = 1; i <= 20; ++i) {
        label->setText(QString::number(i));
        QCoreApplication::processEvents();
        QCOMPARE(label->text(), QString::number(i));
    }
    QTRY_VERIFY(counter.paints >= 1);
    const int painted = counter.paints;
    QVERIFY2(painted < 20, qPrintable(QString::number(painted)));

    // Unpaced, what waits is painted at once.
    label->setText("last");
    QCoreApplication::processEvents();
    repaints.setPaced(false);
    QCOMPARE(counter.paints, painted + 1);
    label->setText("after");
    QTRY_COMPARE(counter.paints, painted + 2);
}

QTEST_MAIN(TstSentLog)
#include "tst_sentlog.moc"
