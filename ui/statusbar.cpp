#include "ui/statusbar.h"

#include "common/twips.h"
#include "ui/fonts.h"

#include <QLabel>
#include <QStatusBar>

namespace orvessa {

namespace {

struct PanelSpec {
    const char *key;
    int widthTwips;
};

constexpr PanelSpec kPanels[] = {
    {kComPanelKey, 2505},
    {kFilePathPanelKey, 4830},
    {kNoticePanelKey, 3500},
};

} // namespace

QString statusNoticeText()
{
    return QStringLiteral("Orvessa — CAN bus monitor");
}

QStatusBar *buildStatusBar1(QWidget &form, double logicalDpi)
{
    auto *bar = new QStatusBar(&form);
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    bar->setFont(layoutFont(LayoutFamily::SansSerif, 9.75));
    bar->setGeometry(0, twipsToPixels(8385, logicalDpi), twipsToPixels(10890, logicalDpi),
                     twipsToPixels(375, logicalDpi));

    for (const PanelSpec &spec : kPanels) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(spec.key);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(3);
        // The notice panel takes what is left, so rounding never pushes it off the bar.
        const bool last = &spec == &kPanels[std::size(kPanels) - 1];
        if (last)
            panel->setMinimumWidth(0);
        else
            panel->setFixedWidth(twipsToPixels(spec.widthTwips, logicalDpi));
        bar->addWidget(panel, last ? 1 : 0);
    }
    statusPanel(*bar, kComPanelKey)->setText(QStringLiteral("Not Setting"));
    statusPanel(*bar, kNoticePanelKey)->setText(statusNoticeText());
    return bar;
}

QLabel *statusPanel(const QStatusBar &bar, const QString &key)
{
    return bar.findChild<QLabel *>(key, Qt::FindDirectChildrenOnly);
}

} // namespace orvessa
