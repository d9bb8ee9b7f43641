#pragma once
// The user's language: the application's catalog for the locale's language and the toolkit's own
// for the same language, loaded once the toolkit runs. Without an application catalog for the
// language nothing is loaded, so that every text stays as written.
namespace platform::window {

void UseUserLanguage();

// Whether a catalog of the application is in use.
bool TranslatesTexts();

} // namespace platform::window
