#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// The checks of a run as one JUnit XML document, for CI servers (GitLab,
// Jenkins): a test case per check line of a script, the runs of a soak
// folded into it, its first failure in the case's <failure>. Typed lines
// have no line number: each check is a case of its own.
class JUnitReport {
public:
    // One run of a check: `name` is its place and words ("t.bsh:3 dio
    // read"), `line` 0 when typed, `failure` null when it held.
    void addRun(const std::string& name, std::uint32_t line, const char* failure);
    // A line refused before it could run: a case with an error.
    void addError(const std::string& name, const std::string& error);

    // The document, the suite named `suite` (the script's name).
    void write(std::ostream& out, const char* suite) const;

private:
    struct Case {
        std::string name;
        std::uint64_t runs = 0;
        std::uint64_t failed = 0;
        std::uint64_t firstFailedRun = 0;
        std::string firstFailure;
        std::string error;  // why the line was refused; empty for a check
    };

    std::vector<Case> cases_;
    std::map<std::uint32_t, std::size_t> byLine_;
};
