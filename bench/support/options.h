// The command line of a benchmark: "--name value" pairs and bare "--flag"s.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

class Options {
public:
    Options(int argc, char** argv);

    bool Has(const std::string& name) const;
    std::string Text(const std::string& name, const std::string& fallback) const;
    int Integer(const std::string& name, int fallback) const;
    double Number(const std::string& name, double fallback) const;

    // The arguments as given, for handing on to a child.
    const std::vector<std::string>& arguments() const { return arguments_; }

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> arguments_;
};

} // namespace bench
