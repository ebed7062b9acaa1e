#include "upkeep/UpkeepLock.h"

#include "files/FileCopy.h"
#include "files/FileIdentity.h"
#include "files/LockQuery.h"
#include "upkeep/UpkeepFiles.h"

#include <cerrno>

#include <sys/stat.h>

namespace Upkeep {

UpkeepLock::UpkeepLock(const Context& context)
    : m_path(context.file(QStringLiteral("Vamoris.$$1.lck"))), m_database(context.databasePath)
{}

bool UpkeepLock::take()
{
    const QString& name = m_path;
    const auto refuse = [this](int err, const QString& text) {
        m_failed = QStringLiteral("[%1] ").arg(runtimeNumber(err)) + text;
        return false;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Never through a link: one planted under this name (dangling or not) would
        // make the program create or open its target. It is replaced by a lock file.
        if (S_ISLNK(Files::typeAt(name)))
            Files::removeEntry(name);
        bool made = false;
        m_file = Files::openLockFile(name, m_database, &made);
        // A FIFO, a folder or a socket under the lock's name is never waited on.
        if (m_file.notPlain()) {
            m_refused = QStringLiteral("[%1] ").arg(runtimeNumber(EINVAL)) + m_file.message();
            return false;
        }
        // No lock file to be had (a full disk, too many open files, no permission):
        // nothing is taken, and the routine says why.
        if (!m_file.isOpen())
            return refuse(m_file.error(), m_file.message());
        if (const int err = Files::tryLockWhole(m_file.fd())) {
            if (err == EWOULDBLOCK) {
                m_file = Files::PlainFile();
                return false;
            }
            // A lock the file system cannot give holds nothing: the file made for it
            // goes again, removed while still open.
            const QString shown = m_file.path();
            if (made)
                Files::removeEntry(name);
            m_file = Files::PlainFile();
            return refuse(err, QStringLiteral("%1: %2").arg(shown, Files::systemText(err)));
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
    return !m_refused.isEmpty()  ? m_refused
           : !m_failed.isEmpty() ? m_failed
                                 : othersConnectedLine();
}

UpkeepLock::~UpkeepLock()
{
    // Removed while still locked: whoever opens the name next makes a new file.
    if (!m_name.isEmpty())
        Files::removeEntry(m_name);
}

} // namespace Upkeep
