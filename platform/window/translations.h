#pragma once
// The application's translations of the texts its windows show. The application defines
// ApplicationTranslations() and ComposedTextPatterns() (the build makes them from its catalogs);
// the framework reads them.
#include <cstddef>
#include <vector>

namespace platform::window {

// One language's catalog, compiled: "de" and the catalog's bytes.
struct TranslationCatalog {
    const char* language;
    const unsigned char* data;
    std::size_t size;
};

const std::vector<TranslationCatalog>& ApplicationTranslations();

// The source texts that hold %1, %2...: a text made of such a source and other texts is
// translated as the source, with each of those texts translated in its place. Longest text first.
const std::vector<const char*>& ComposedTextPatterns();

} // namespace platform::window
