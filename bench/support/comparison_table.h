// The printed result of a benchmark: one row per figure with Camlark's value, the bare pipeline's
// and their ratio, plus rows of plain facts. Nothing is judged: a target is printed beside its row.
#pragma once

#include <string>
#include <vector>

namespace bench {

class ComparisonTable {
public:
    explicit ComparisonTable(std::string title);

    // A figure both sides have; the ratio is camlark / bare. `target` is printed as given.
    void Compare(const std::string& label, double camlark, double bare, int decimals = 2,
        const std::string& target = {});
    // A figure both sides have where a ratio says nothing (a difference, a count near zero).
    void Both(const std::string& label, double camlark, double bare, int decimals = 2,
        const std::string& target = {});
    // A figure only Camlark has (a bare value of NaN prints as "-").
    void Single(
        const std::string& label, double camlark, int decimals = 2, const std::string& target = {});
    void Fact(const std::string& label, const std::string& text);

    void Print() const;

private:
    struct Row {
        std::string label;
        std::string camlark;
        std::string bare;
        std::string ratio;
        std::string target;
        bool fact = false;
    };
    std::string title_;
    std::vector<Row> rows_;
};

// `value` with `decimals` places, or "-" for NaN.
std::string Formatted(double value, int decimals);

} // namespace bench
