#pragma once
// Acting on a top-level window once its frame (the title bar and borders that the window manager
// adds) is known.
#include <functional>

class QWidget;

// Runs act now when window is not shown or is on screen already, else once it is first exposed.
// A window manager frames a window only after it is shown; till then the window system takes the
// client area for the whole window, so its frame geometry is wrong and a move by the frame puts
// the title bar above the place asked for. act goes with the window if it never comes.
void WhenFramed(QWidget *window, std::function<void()> act);

// Runs act once window has been shown and framed: as WhenFramed when it is shown already, else
// after its next showing has been framed. act goes with the window if it never comes.
void WhenShownAndFramed(QWidget *window, std::function<void()> act);
