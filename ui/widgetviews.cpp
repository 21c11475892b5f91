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

FrameCaption::FrameCaption(QLabel *label) : m_label(label)
{
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(kFrameMs);
    QObject::connect(&m_frameTimer, &QTimer::timeout, m_label, [this] { flush(); });
}

void FrameCaption::setCaption(const std::string &text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (!m_frameTimer.isActive())
        m_frameTimer.start();
}

void FrameCaption::flush()
{
    m_frameTimer.stop();
    if (m_text == m_shown)
        return;
    m_shown = m_text;
    m_label->setText(QString::fromUtf8(m_shown));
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
