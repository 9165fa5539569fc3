#include "sim/unmodelled.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

UnmodelledStop hostStop = nullptr;

}  // namespace

void setUnmodelledStop(UnmodelledStop stop)
{
    hostStop = stop;
}

void stopOnUnmodelled(const char* format, ...)
{
    char what[200];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(what, sizeof what, format, arguments);
    va_end(arguments);
    if (hostStop != nullptr) {
        hostStop(what);
    }
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
