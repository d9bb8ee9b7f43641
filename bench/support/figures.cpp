/*
 * Writes the lines that RunChild's reader parses, flushing each one so the parent has it even if
 * this process dies later.
 */
#include "bench/support/figures.h"

#include <cstdio>

namespace bench {

void ReportFigure(const std::string& key, double value) {
    // %.17g keeps every significant digit of a double, so the parent reads back the same value.
    std::printf("@figure %s %.17g\n", key.c_str(), value);
    std::fflush(stdout);
}

void ReportNote(const std::string& key, const std::string& text) {
    std::string line = text;
    // Newlines become " / " because the reader takes each note as a single line.
    for (size_t at; (at = line.find('\n')) != std::string::npos;)
        line.replace(at, 1, " / ");
    std::printf("@note %s %s\n", key.c_str(), line.c_str());
    std::fflush(stdout);
}

} // namespace bench
