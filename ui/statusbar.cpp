/*
 * Builds a status bar from a table of panels and lets callers change them afterwards by key. Each
 * panel's key becomes its object name, and statusPanel() finds it by that name among the bar's
 * direct children, so a panel has to be added before its text can be set.
 */
#include "ui/statusbar.h"

#include "common/twips.h"
#include "ui/elidedlabel.h"
#include "ui/fonts.h"

#include <QLabel>
#include <QStatusBar>

#include <iterator>

namespace orvessa {

namespace {

struct PanelShape {
    const char *key;
    int widthTwips;
    PanelElision elision;
};

// In order from left to right; the last entry stretches instead of keeping its width.
constexpr PanelShape kPanels[] = {
    {kComPanelKey, 2505, elidePortState},
    {kFilePathPanelKey, 4830, elideInTheMiddle},
    {kNoticePanelKey, 3500, elideNotice},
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
    // At 96 dpi a pixel is 15 twips, so the height of 375 comes to 25 pixels.
    bar->setGeometry(0, twipsToPixels(8385, logicalDpi), twipsToPixels(10890, logicalDpi),
                     twipsToPixels(375, logicalDpi));

    // Iterates by reference: the last panel is told by its address in the table, which a copy
    // would not have.
    for (const PanelShape &shape : kPanels) {
        // A long folder, loss reason or notice loses its least important
        // part instead of being cut off at the panel's edge.
        QLabel *panel = new ElidedLabel(bar, shape.elision);
        panel->setObjectName(shape.key);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(3);
        // The notice panel takes what is left, so rounding never pushes it off the bar.
        const bool last = &shape == &kPanels[std::size(kPanels) - 1];
        if (last)
            panel->setMinimumWidth(0);
        else
            panel->setFixedWidth(twipsToPixels(shape.widthTwips, logicalDpi));
        bar->addWidget(panel, last ? 1 : 0);
    }
    statusPanel(*bar, kComPanelKey)->setText(QStringLiteral("Not Setting"));
    statusPanel(*bar, kNoticePanelKey)->setText(statusNoticeText());
    return bar;
}

void showFilePath(const QStatusBar &bar, const QString &path)
{
    // A bar without this panel is left as it is.
    if (QLabel *panel = statusPanel(bar, QString::fromLatin1(kFilePathPanelKey))) {
        panel->setText(path);
        panel->setToolTip(path);
    }
}

QLabel *statusPanel(const QStatusBar &bar, const QString &key)
{
    return bar.findChild<QLabel *>(key, Qt::FindDirectChildrenOnly);
}

} // namespace orvessa
