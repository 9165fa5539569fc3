#include "sim/input_script.h"

#include "text/duration.h"
#include "text/escaped.h"
#include "text/number.h"
#include "text/whole_file.h"

namespace {

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            result.push_back(line.substr(start, i - start));
        }
    }
    return result;
}

}  // namespace

ParsedScript parseInputScript(std::string_view text, std::string_view fileName, ScriptValues values)
{
    ParsedScript parsed;
    int lineNumber = 0;
    std::string_view previousTime;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (const std::size_t comment = line.find('#'); comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        const std::vector<std::string_view> words = fields(line);
        if (words.empty()) {
            continue;
        }
        // "2 ms 0x01": the time's number and unit as two fields.
        std::string_view time = words[0];
        std::size_t valueField = 1;
        if (words.size() == 3 && isDurationNumber(time.data(), time.size())) {
            time = std::string_view(time.data(), static_cast<std::size_t>(words[1].end() - time.begin()));
            valueField = 2;
        }
        std::string problem;
        ScriptStep step{};
        DurationParse timeParse = DurationParse::ok;
        if (words.size() != valueField + 1) {
            problem = "expected TIME VALUE, but the line has "
                      + (words.size() == 1 ? std::string("one word") : std::to_string(words.size()) + " words");
        } else if ((timeParse = parseDuration(time.data(), time.size(), step.timeNs)) != DurationParse::ok) {
            problem = "time " + quotedText(time) + " " + durationProblem(timeParse);
        } else if (!parseNumberIn(words[valueField], 0, values.most, step.value)) {
            problem = "value " + quotedText(words[valueField]) + " is not " + values.what;
        } else if (!parsed.steps.empty() && step.timeNs <= parsed.steps.back().timeNs) {
            problem = "time " + escapedText(time) + " is not after the previous line's " + escapedText(previousTime);
        }
        if (!problem.empty()) {
            parsed.steps.clear();
            parsed.error = escapedText(fileName) + ":" + std::to_string(lineNumber) + ": " + problem;
            return parsed;
        }
        previousTime = time;
        parsed.steps.push_back(step);
    }
    if (parsed.steps.empty()) {
        parsed.error = escapedText(fileName) + ": no TIME VALUE line";
    }
    return parsed;
}

ParsedScript loadInputScript(const std::string& path, ScriptValues values)
{
    const WholeFile file = readWholeFile(path.c_str(), maxScriptBytes);
    if (file.tooLong) {
        return {{},
                escapedText(path) + ": longer than " + std::to_string(maxScriptBytes / 1024)
                    + " KiB, the most a script may be",
                true};
    }
    if (file.error != nullptr) {
        return {{}, escapedText(path) + ": cannot read: " + file.error, true};
    }
    return parseInputScript(file.text, path, values);
}
