#include "ui/widgetviews.h"


#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace orvessa {

void LabelCaption::setCaption(const std::string &text)
{
    m_label->setText(QString::fromLatin1(text));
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
    if (m_text == m_shown)
        return;
    m_shown = m_text;
    m_label->setText(QString::fromLatin1(m_shown));
}

void ButtonCaption::setCaption(const std::string &text)
{
    m_button->setText(QString::fromLatin1(text));
}

void MessageBoxFeedback::messageBox(const std::string &text)
{
    // Texts from the port layer may carry the system's own (UTF-8) wording.
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("MessageBox");
    box.exec();
}

void MessageBoxFeedback::beep()
{
    QApplication::beep();
}

} // namespace orvessa
