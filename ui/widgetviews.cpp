#include "ui/widgetviews.h"


#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace orvessa {

void LabelCaption::setCaption(const std::string &text)
{
    m_label->setText(QString::fromLatin1(text));
    // The panel may be too narrow for it; the whole text is a hover away.
    m_label->setToolTip(QString::fromLatin1(text));
}

void WordingCaption::setCaption(const std::string &text)
{
    m_label->setText(QString::fromStdString(text));
}

void ToolTipCaption::setCaption(const std::string &text)
{
    m_widget->setToolTip(QString::fromStdString(text));
}

PerTickCaption::PerTickCaption(QLabel *label, ScreenTicker &ticker) : m_label(label), m_ticker(ticker)
{
    // The connection ends with the label or the ticker, not with this object, which must therefore
    // outlive one of them.
    QObject::connect(&m_ticker, &ScreenTicker::tick, m_label, [this] { flush(); });
}

void PerTickCaption::setCaption(const std::string &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_ticker.request();
}

void PerTickCaption::flush()
{
    // With "A" shown, setting "B" and then "A" before the tick leaves nothing to write.
    if (m_text == m_shown)
        return;
    m_shown = m_text;
    m_label->setText(QString::fromLatin1(m_shown));
}

void ButtonCaption::setCaption(const std::string &text)
{
    m_button->setText(QString::fromLatin1(text));
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString &text, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                                             QMessageBox::Ok, parent);
    box->setObjectName("MessageBox");
    // The label is as tall as its lines, and some faces draw an underscore
    // below their descent: the last line would lose it.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setContentsMargins(0, 0, 0, label->fontMetrics().descent());
    return box;
}

void MessageBoxFeedback::messageBox(const std::string &text)
{
    // Texts from the port layer may carry the system's own (UTF-8) wording.
    makeMessageBox(QString::fromStdString(text), QApplication::activeWindow())->exec();
}

void MessageBoxFeedback::beep()
{
    QApplication::beep();
}

} // namespace orvessa
