#pragma once

class QApplication;
class QWidget;

namespace widgets {

// Gives every control of `window` that has no accessible name one, from what
// a sighted clerk reads for it: its caption, the label that names it (a buddy
// or the label of its form row), its placeholder, its hint, or the title of
// its group; an icon-only button is then read by its hint, never as "button".
// A hint that is not the name becomes the control's accessible description.
void nameControls(QWidget* window);

// Names the controls of each window when it is first shown, so every window
// of the program, present and future, is covered from one place.
void nameControlsWhenShown(QApplication& app);

} // namespace widgets
