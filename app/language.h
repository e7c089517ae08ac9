#pragma once
// The window's current language: its messages in it (LanguageNo, app/globals.h).
#include <QString>

#include "ops/messages.h"

// Message n (0..43) in the window's current language.
QString Msg(int message);
inline QString Msg(Message message) { return Msg(messageNo(message)); }
