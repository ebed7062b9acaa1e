// dorvanel-newdb FILE: creates a new, empty database for the program at FILE, keyed
// with the configured database password (setting Settings/DatabasePassword).
// dorvanel-newdb --default-path: prints where the program looks for its database.

#include "data/DbError.h"
#include "data/Schema.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Dorvanel"));
    const QStringList args = app.arguments().mid(1);
    if (args == QStringList{QStringLiteral("--default-path")}) {
        std::printf("%s\n", qPrintable(databasePath()));
        return 0;
    }
    if (args.size() != 1 || args.first().isEmpty() || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "Usage: dorvanel-newdb FILE\n"
                             "Creates a new database at FILE, keyed with the database password "
                             "of the settings.\n"
                             "       dorvanel-newdb --default-path\n"
                             "Prints the path where the program looks for its database.\n");
        return 2;
    }
    const QString path = args.first();
    // Readable by its owner only; README.md says how to share it through a group.
    ::umask(077);
    try {
        createNewDatabase(path, SettingsStore::databasePassword());
    } catch (const DbException& e) {
        if (e.kind() == DbErrorKind::Io && e.number() == DbErrorNumber::FileExists)
            std::fprintf(stderr, "dorvanel-newdb: %s already exists; it was left as it is.\n",
                         qPrintable(path));
        else
            std::fprintf(stderr, "dorvanel-newdb: could not create %s: [%d] %s\n", qPrintable(path),
                         e.number(), qPrintable(e.description()));
        return 1;
    }
    std::printf("Created the database %s\n", qPrintable(path));
    if (SettingsStore::usesBuiltInDatabasePassword())
        std::printf("Warning: it is encrypted with the built-in default password, which protects "
                    "nothing; set the shop's own as README.md says under \"The database "
                    "password\".\n");
    return 0;
}
