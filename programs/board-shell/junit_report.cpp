#include "programs/board-shell/junit_report.h"

namespace {

// Text as XML attribute values and element content may hold it.
std::string xmlEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

}  // namespace

void JUnitReport::addRun(const std::string& name, std::uint32_t line, const char* failure)
{
    std::size_t index = cases_.size();
    if (line != 0) {
        index = byLine_.try_emplace(line, cases_.size()).first->second;
    }
    if (index == cases_.size()) {
        cases_.push_back(Case{name, 0, 0, 0, {}, {}});
    }
    Case& check = cases_[index];
    ++check.runs;
    if (failure != nullptr && check.failed++ == 0) {
        check.firstFailedRun = check.runs;
        check.firstFailure = failure;
    }
}

void JUnitReport::addError(const std::string& name, const std::string& error)
{
    cases_.push_back(Case{name, 0, 0, 0, {}, error});
}

void JUnitReport::write(std::ostream& out, const char* suite) const
{
    std::size_t failures = 0;
    std::size_t errors = 0;
    for (const Case& check : cases_) {
        failures += check.failed != 0 ? 1 : 0;
        errors += check.error.empty() ? 0 : 1;
    }
    const std::string name = xmlEscaped(suite);
    const std::string counts = " tests=\"" + std::to_string(cases_.size()) + "\" failures=\"" + std::to_string(failures)
                               + "\" errors=\"" + std::to_string(errors) + "\" skipped=\"0\"";
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<testsuites name=\"board-shell\"" << counts << ">\n";
    out << "  <testsuite name=\"" << name << "\"" << counts << ">\n";
    for (const Case& check : cases_) {
        out << "    <testcase classname=\"" << name << "\" name=\"" << xmlEscaped(check.name) << "\"";
        if (!check.error.empty()) {
            const std::string message = xmlEscaped(check.error);
            out << ">\n      <error type=\"refused\" message=\"" << message << "\">" << message
                << "</error>\n    </testcase>\n";
            continue;
        }
        if (check.failed == 0) {
            out << "/>\n";
            continue;
        }
        const std::string message = xmlEscaped(check.firstFailure);
        out << ">\n      <failure type=\"expectation\" message=\"" << message << "\">";
        if (check.runs > 1) {
            out << check.failed << " of " << check.runs << " runs failed; the first, run " << check.firstFailedRun
                << ": ";
        }
        out << message << "</failure>\n    </testcase>\n";
    }
    out << "  </testsuite>\n</testsuites>\n";
}
