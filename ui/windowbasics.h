#pragma once

class QKeyEvent;
class QWidget;

namespace orvessa {

// Centres a top-level window on its screen, frame included as far as the
// platform knows it; a window without a screen stays where it is.
void centreOnScreen(QWidget &window);

// Whether a key press types a character for a key filter to judge: keys that
// type nothing (arrows) and keys that edit or move the focus, though some
// carry a text (Tab, Delete), are not.
bool isTypedCharacter(const QKeyEvent &event);

// Lets Return and the keypad's Enter press every push button of a window
// that has the focus, as Space does: down on the key press, clicked on its
// release.
void letEnterPressButtons(QWidget &window);

} // namespace orvessa
