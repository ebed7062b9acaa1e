#include "shell/core/ProcessSetup.h"

#include "files/FileIdentity.h"

#include <QString>

#include <cstdlib>
#include <ctime>

namespace ProcessSetup {

void settleTimeZone()
{
#ifndef _WIN32
    if (std::getenv("TZ") == nullptr) {
        // ":/etc/localtime" is the very file glibc reads when TZ is unset, so the zone
        // does not change; without the file the C library's own default stays.
        if (Files::identityOf(QStringLiteral("/etc/localtime")))
            ::setenv("TZ", ":/etc/localtime", 1);
    }
    ::tzset();
#endif
}

} // namespace ProcessSetup
