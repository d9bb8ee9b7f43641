/*
 * Collects rows as preformatted strings and prints them to standard output as an aligned table.
 * Each adding method turns its numbers into text at once through Formatted, so Print only pads the
 * columns. The label column is as wide as the longest label, and at least 10; the value columns
 * are 12 wide.
 */
#include "bench/support/comparison_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

// For example, (3.14159, 2) gives "3.14", and NaN with any number of decimals gives "-".
std::string Formatted(double value, int decimals) {
    if (std::isnan(value))
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

ComparisonTable::ComparisonTable(std::string title) : title_(std::move(title)) { }

void ComparisonTable::Compare(const std::string& label, double camlark, double bare, int decimals,
    const std::string& target) {
    // A bare value of 0 gives NaN, which prints as "-". The ratio always has two decimals,
    // whatever `decimals` is; for example, 12 against 8 gives "1.50".
    double ratio = bare != 0 ? camlark / bare : NAN;
    rows_.push_back({ label, Formatted(camlark, decimals), Formatted(bare, decimals),
        Formatted(ratio, 2), target, false });
}

void ComparisonTable::Both(const std::string& label, double camlark, double bare, int decimals,
    const std::string& target) {
    rows_.push_back(
        { label, Formatted(camlark, decimals), Formatted(bare, decimals), "-", target, false });
}

void ComparisonTable::Single(
    const std::string& label, double camlark, int decimals, const std::string& target) {
    rows_.push_back({ label, Formatted(camlark, decimals), "-", "-", target, false });
}

void ComparisonTable::Fact(const std::string& label, const std::string& text) {
    // Fact rows keep their free text in the camlark slot and print without the other columns or a
    // target.
    rows_.push_back({ label, text, "", "", "", true });
}

void ComparisonTable::Print() const {
    size_t labelWidth = 10;
    for (const Row& row : rows_)
        labelWidth = std::max(labelWidth, row.label.size());
    int width = static_cast<int>(labelWidth);
    std::printf("\n== %s\n", title_.c_str());
    std::printf(
        "%-*s  %12s  %12s  %12s  %s\n", width, "", "Camlark", "bare", "Camlark/bare", "target");
    for (const Row& row : rows_) {
        if (row.fact)
            std::printf("%-*s  %s\n", width, row.label.c_str(), row.camlark.c_str());
        else
            std::printf("%-*s  %12s  %12s  %12s  %s\n", width, row.label.c_str(),
                row.camlark.c_str(), row.bare.c_str(), row.ratio.c_str(), row.target.c_str());
    }
    // Flushes so the table is written out even when standard output is a fully buffered pipe.
    std::fflush(stdout);
}

} // namespace bench
