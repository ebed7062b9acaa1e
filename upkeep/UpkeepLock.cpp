#include "upkeep/UpkeepLock.h"

#include "files/FileCopy.h"
#include "files/FileIdentity.h"
#include "upkeep/UpkeepFiles.h"

#include <cerrno>

#include <sys/file.h>
#include <sys/stat.h>

namespace Upkeep {

UpkeepLock::UpkeepLock(const Context& context)
    : m_path(context.file(QStringLiteral("Vamoris.$$1.lck"))), m_database(context.databasePath)
{}

bool UpkeepLock::take()
{
    using Files::PlainFile;
    const QString& name = m_path;
    const unsigned mode = Files::permissionsOf(m_database) & 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Never through a link: one planted under this name (dangling or not) would
        // make the program create or open its target. It is replaced by a lock file.
        if (S_ISLNK(Files::typeAt(name)))
            Files::removeEntry(name);
        m_file = PlainFile::open(name, O_RDWR | O_CREAT | O_EXCL, mode);
        if (m_file.isOpen())
            ::fchmod(m_file.fd(), mode_t(mode));
        else if (!m_file.notPlain())
            m_file = PlainFile::open(name, O_RDWR);
        if (!m_file.isOpen() && !m_file.notPlain())
            m_file = PlainFile::open(name, O_RDONLY);
        // A FIFO, a folder or a socket under the lock's name is never waited on.
        if (m_file.notPlain()) {
            m_refused = QStringLiteral("[%1] ").arg(runtimeNumber(EINVAL)) + m_file.message();
            return false;
        }
        if (!m_file.isOpen())
            return true; // a read-only folder: there can be no temporary file either
        if (::flock(m_file.fd(), LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            m_file = PlainFile();
            return !busy;
        }
        // The holder before may have removed the file between its open here and the
        // lock: a lock on a file no longer under that name holds nothing.
        const std::optional<Files::FileIdentity> named = Files::identityOf(name);
        if (named && named->sameFile(m_file.identity())) {
            m_name = name;
            return true;
        }
        m_file = PlainFile();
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
