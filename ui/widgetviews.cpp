#include "ui/widgetviews.h"

#include "common/screentick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace orvessa {

void LabelCaption::setCaption(const std::string &text)
{
    m_label->setText(QString::fromLatin1(text));
}

void ToolTipCaption::setCaption(const std::string &text)
{
    m_widget->setToolTip(QString::fromStdString(text));
}

PerTickCaption::PerTickCaption(QLabel *label) : m_label(label)
{
    m_tickTimer.setSingleShot(true);
    m_tickTimer.setInterval(kScreenTickMs);
    QObject::connect(&m_tickTimer, &QTimer::timeout, m_label, [this] { flush(); });
}

void PerTickCaption::setCaption(const std::string &text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (!m_tickTimer.isActive())
        m_tickTimer.start();
}

void PerTickCaption::flush()
{
    m_tickTimer.stop();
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
