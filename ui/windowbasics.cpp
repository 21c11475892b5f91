/*
 * Centres windows, tells typed characters from other keys, and lets Enter work push buttons. For
 * the last, one filter object, owned by the window, is installed on the buttons that exist at the
 * time of the call, so it must come after they are created.
 */
#include "ui/windowbasics.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace orvessa {

namespace {

// Turns Return and Enter on a push button into Space, so that holding the
// key clicks once, as Space does.
class EnterAsSpace final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that one is let through; Ctrl+Enter and
        // the like stay as they are.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat(),
                        ushort(key->count()));
        // The new event meets this filter again, which ignores Space, so there is no recursion.
        QCoreApplication::sendEvent(watched, &space);
        return true;
    }
};

} // namespace

void centreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window.frameGeometry().size();
    // On a 1920 wide screen starting at x = 1920, an 800 wide window goes to 1920 + 560 = 2480.
    window.move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

bool isTypedCharacter(const QKeyEvent &event)
{
    const int key = event.key();
    return !event.text().isEmpty() && key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Delete;
}

void letEnterPressButtons(QWidget &window)
{
    auto *filter = new EnterAsSpace(&window);
    for (QPushButton *button : window.findChildren<QPushButton *>())
        button->installEventFilter(filter);
}

} // namespace orvessa
