#include "upkeep/UpkeepLock.h"

#include "files/FileCopy.h"
#include "files/FileIdentity.h"
#include "files/LockQuery.h"
#include "shell/core/modMain.h"
#include "upkeep/UpkeepFiles.h"

#include <cerrno>

#include <sys/stat.h>

namespace Upkeep {

bool UpkeepLock::take()
{
    const QString name = programFile(QStringLiteral("Vamoris.$$1.lck"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Never through a link: one planted under this name (dangling or not) would
        // make the program create or open its target. It is replaced by a lock file.
        if (S_ISLNK(Files::typeAt(name)))
            Files::removeEntry(name);
        m_file = Files::openLockFile(name, databasePath());
        // A FIFO, a folder or a socket under the lock's name is never waited on.
        if (m_file.notPlain()) {
            m_refused = QStringLiteral("[%1] ").arg(runtimeNumber(EINVAL)) + m_file.message();
            return false;
        }
        if (!m_file.isOpen())
            return true; // a read-only folder: there can be no temporary file either
        if (const int err = Files::tryLockWhole(m_file.fd())) {
            m_file = Files::PlainFile();
            return err != EWOULDBLOCK;
        }
        // The holder before may have removed the file between its open here and the
        // lock: a lock on a file no longer under that name holds nothing.
        const std::optional<Files::FileIdentity> named = Files::identityOf(name);
        if (named && named->sameFile(m_file.identity())) {
            m_name = name;
            return true;
        }
        m_file = Files::PlainFile();
    }
    return false;
}

QString UpkeepLock::refusalLine() const
{
    return m_refused.isEmpty() ? othersConnectedLine() : m_refused;
}

UpkeepLock::~UpkeepLock()
{
    // Removed while still locked: whoever opens the name next makes a new file.
    if (!m_name.isEmpty())
        Files::removeEntry(m_name);
}

} // namespace Upkeep
