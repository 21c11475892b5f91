#include "ui/form1.h"

#include "common/twips.h"
#include "ui/fonts.h"
#include "ui/windowicon.h"

#include <QScreen>

namespace orvessa {

namespace {

constexpr int kClientWidthTwips = 10890;
constexpr int kClientHeightTwips = 8760;

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setObjectName("Form1");
    setWindowTitle("Orvessa v1.02");
    setWindowIcon(orvessaWindowIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Controls without a font of their own take the window's.
    setFont(layoutFont(LayoutFamily::SansSerif, 8.25));

    m_logicalDpi = screen()->logicalDotsPerInch();
    setFixedSize(twipsToPixels(kClientWidthTwips, m_logicalDpi), twipsToPixels(kClientHeightTwips, m_logicalDpi));
    m_ui = Form1Layout::build(*this, m_logicalDpi);
    connectControls();
}

void Form1::centreOnScreen()
{
    const QRect area = screen()->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void Form1::showEvent(QShowEvent *event)
{
    // Placed on the first show, when the platform window exists and can tell its frame.
    if (!m_placed) {
        m_placed = true;
        centreOnScreen();
    }
    QWidget::showEvent(event);
}

void Form1::connectControls()
{
}

} // namespace orvessa
