/*
 * Reads Shift from the current event's modifiers, and asks the window system only when those lack
 * it.
 */
#include "platform/keyboard.h"

#include <QGuiApplication>

bool ShiftHeld()
{
    Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    if (!(mods & Qt::ShiftModifier) && qGuiApp)
        mods = QGuiApplication::queryKeyboardModifiers();
    return mods & Qt::ShiftModifier;
}
