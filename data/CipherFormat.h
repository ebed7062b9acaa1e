#pragma once

// Which file format a keyed connection reads and writes. Every workstation must read
// the same file, and SQLCipher 4 and later default to a format that version 3 cannot
// open: on those versions the connection is set to the version-3 format.

#include <QStringList>

#include <sqlite3.h>

namespace CipherFormat {

/// The statements that keep a connection under the engine version named by version
/// (the text of PRAGMA cipher_version, such as "3.4.1" or "4.5.2 community") on the
/// version-3 file format: none for version 3 and before, or for a text that names no
/// version; for version 4 and later, the version-3 settings for this connection and
/// for every database the process keys after it (attached ones included).
QStringList statements(const QString& version);

/// The engine's version text on db; "" when the engine gives none.
QString version(sqlite3* db);

/// Runs statements(version(db)) on db. To be called right after the key is given and
/// before the first read. Throws on failure.
void useVersion3Format(sqlite3* db);

/// The first page of a file is that of a database in SQLCipher 4's own format (its
/// default settings) keyed with password: its check code, made with the key that
/// password gives, is right. Such a file does not open here, whatever the password,
/// since every connection keeps to the version-3 format.
bool isNewerFormatPage(const QByteArray& firstPage, const QString& password);

/// The same for the plain file at path (read once, never through a link, never from a
/// FIFO or device); false when it cannot be read. Only for a file this process has no
/// connection to: closing the descriptor used here would drop such a connection's locks.
bool isNewerFormatFile(const QString& path, const QString& password);

} // namespace CipherFormat
