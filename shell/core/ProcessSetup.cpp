#include "shell/core/ProcessSetup.h"

#include <cstdlib>
#include <ctime>

#include <sys/stat.h>

namespace ProcessSetup {

void settleTimeZone()
{
#ifndef _WIN32
    if (std::getenv("TZ") == nullptr) {
        // ":/etc/localtime" is the very file glibc reads when TZ is unset, so the zone
        // does not change; without the file the C library's own default stays.
        struct stat info;
        if (::stat("/etc/localtime", &info) == 0)
            ::setenv("TZ", ":/etc/localtime", 1);
    }
    ::tzset();
#endif
}

} // namespace ProcessSetup
