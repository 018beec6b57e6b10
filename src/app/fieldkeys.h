#pragma once
// Keys meet the fields of every window as they do at the bench. A shortcut that puts the focus
// into a field selects the field's whole text, so that what is typed next replaces the value
// instead of joining it, also in a field that has the focus already. A key held with Alt (or the
// system key) types nothing into a field: such a key is a shortcut, and one that no shortcut owns
// is a slip of the hand, not a character of the value.
class QKeyEvent;
class QObject;
class QWidget;

// The focus into a field for typing, its whole text selected. Other widgets only get the focus.
void FocusFieldForTyping(QWidget *field);

// An edit, a spin box or an editable combo box: a widget whose text the operator types.
bool IsTypingField(const QObject *widget);

// A printable character held with Alt or the system key. AltGr is neither here: the characters it
// types reach the fields.
bool IsShortcutKey(const QKeyEvent &key);

// Puts the rules to work for every window of the application; a second call changes nothing.
void KeepKeysToTheirFields();
