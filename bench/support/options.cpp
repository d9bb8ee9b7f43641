/*
 * Parses argv once, in the constructor, into a name-to-value map, and also keeps every argument
 * after the program name, in order, for handing on to a child. Text, Integer and Number return the
 * fallback when an option is absent or was given without a value.
 */
#include "bench/support/options.h"

#include <cstdlib>

namespace bench {

Options::Options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        arguments_.push_back(name);
        // Words not starting with "--" are kept only in the argument list.
        if (name.rfind("--", 0) != 0)
            continue;
        // The next word is the value unless it starts with "--". So "--rate -5" takes -5, while
        // "--quiet --rate 5" makes quiet a flag. A repeated name keeps its last value.
        bool hasValue = i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0;
        values_[name] = hasValue ? argv[i + 1] : "";
        if (hasValue)
            arguments_.push_back(argv[++i]);
    }
}

bool Options::Has(const std::string& name) const {
    return values_.count(name) != 0;
}

std::string Options::Text(const std::string& name, const std::string& fallback) const {
    auto found = values_.find(name);
    return found == values_.end() || found->second.empty() ? fallback : found->second;
}

int Options::Integer(const std::string& name, int fallback) const {
    std::string text = Text(name, "");
    // atoi gives 0, not the fallback, for text that is not a number; for example, "--runs x" gives
    // 0.
    return text.empty() ? fallback : std::atoi(text.c_str());
}

double Options::Number(const std::string& name, double fallback) const {
    std::string text = Text(name, "");
    return text.empty() ? fallback : std::atof(text.c_str());
}

} // namespace bench
