/*
 * Forks a child that opens the database at path, begins an exclusive transaction when writing,
 * reports ready and keeps holding the file until released.
 */
#include "tests/support/OtherInstance.h"

#include "data/Database.h"
#include "shell/core/SettingsStore.h"

bool OtherInstance::start(const QString& path, Mode mode)
{
    return OtherProcess::start(
        [&] {
            // Kept open until the process ends.
            auto* db = new Database(Database::open(path, SettingsStore::databasePassword()));
            if (mode == Writing)
                db->execute(QStringLiteral("BEGIN EXCLUSIVE"));
            return true;
        },
        true);
}
