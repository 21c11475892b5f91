#include "common/noticepanel.h"
#include "tests/support/recorders.h"

#include <QTest>

using namespace orvessa;

class TstNoticeRecord : public QObject {
    Q_OBJECT
private slots:
    void panelShowsLatestTooltipKeepsTheLastFew();
};

void TstNoticeRecord::panelShowsLatestTooltipKeepsTheLastFew()
{
    RecordingCaption panel, tooltip;
    NoticeRecord record(panel, tooltip);
    for (size_t i = 1; i <= NoticeRecord::kKept + 2; ++i)
        record.add("entry " + std::to_string(i));
    record.add("COM 1 back but not opened: Permission denied.\nAdd this user to the group dialout.");

    // The panel is one line; the tooltip has room for the whole entry.
    QCOMPARE(panel.text, std::string("COM 1 back but not opened: Permission denied."));
    std::string expected;
    for (size_t i = 4; i <= NoticeRecord::kKept + 2; ++i)
        expected += "entry " + std::to_string(i) + "\n";
    expected += "COM 1 back but not opened: Permission denied.\nAdd this user to the group dialout.";
    QCOMPARE(tooltip.text, expected);
}

QTEST_GUILESS_MAIN(TstNoticeRecord)
#include "tst_noticepanel.moc"
