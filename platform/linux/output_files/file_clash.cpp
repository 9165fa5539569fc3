#include "platform/linux/output_files/file_clash.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "text/escaped.h"

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> identityOf(const RunFile& file)
{
    struct stat status {};
    const bool found = file.fd >= 0 ? fstat(file.fd, &status) == 0 : stat(file.path.c_str(), &status) == 0;
    if (!found || S_ISCHR(status.st_mode)) {
        return std::nullopt;
    }
    return Identity{status.st_dev, status.st_ino};
}

// "--trace 'x'", or "standard input" for a file with no path.
std::string named(const RunFile& file)
{
    return file.path.empty() ? file.what : file.what + " " + quotedText(file.path);
}

}  // namespace

std::string fileClash(const std::vector<RunFile>& files)
{
    std::vector<std::optional<Identity>> identities;
    for (const RunFile& file : files) {
        identities.push_back(identityOf(file));
    }
    for (std::size_t later = 1; later < files.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            const RunFile& a = files[earlier];
            const RunFile& b = files[later];
            if ((!a.written && !b.written) || !identities[earlier] || identities[earlier] != identities[later]) {
                continue;
            }
            if (a.written && b.written && (a.path.empty() || b.path.empty())) {
                const RunFile& output = a.path.empty() ? b : a;
                return named(output) + " is standard output, which carries the console; give " + output.what
                       + " a file of its own";
            }
            if (a.written && b.written) {
                return a.what + " and " + b.what + " name the same file " + quotedText(b.path) + "; give each its own";
            }
            const RunFile& output = a.written ? a : b;
            const RunFile& input = a.written ? b : a;
            return named(output) + " is " + named(input) + ", which the run reads; give " + output.what
                   + " a file of its own";
        }
    }
    return {};
}
