#include "data/CipherFormat.h"

#include "data/DbInternal.h"

namespace CipherFormat {

QStringList statements(const QString& version)
{
    const QString text = version.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit() && text.at(digits).unicode() < 128)
        ++digits;
    bool ok = false;
    const int major = text.left(digits).toInt(&ok);
    if (!ok || major < 4)
        return {};
    return {QStringLiteral("PRAGMA cipher_compatibility = 3"),
            QStringLiteral("PRAGMA cipher_default_compatibility = 3")};
}

QString version(sqlite3* db)
{
    DbInternal::Statement st(db, QStringLiteral("PRAGMA cipher_version"));
    return st.step() ? st.value(0).toString() : QString();
}

void useVersion3Format(sqlite3* db)
{
    for (const QString& sql : statements(version(db))) {
        DbInternal::Statement st(db, sql);
        while (st.step()) {
        }
    }
}

} // namespace CipherFormat
