#pragma once
// A text as the user reads it: translated into the user's language where a catalog is in use
// (user_language.h), else as written. Texts the program makes of several (a sentence and its
// reason, a label and a value) are translated by the catalog's composed texts.
#include <string>

#include <QString>

namespace platform::window {

QString ShownText(const std::u16string& text);
QString ShownText(const char16_t* text);

} // namespace platform::window
