// How a benchmark's measuring process hands its figures to the process that started it: one line
// on standard output per figure, "@figure <key> <value>", or "@note <key> <text>".
#pragma once

#include <string>

namespace bench {

void ReportFigure(const std::string& key, double value);
void ReportNote(const std::string& key, const std::string& text);

} // namespace bench
