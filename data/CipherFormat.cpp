#include "data/CipherFormat.h"

#include "data/DbInternal.h"
#include "files/PlainFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// SQLCipher 4's defaults: pages of 4096 bytes, each ending in its 16-byte IV and its
// 64-byte HMAC-SHA512; the first 16 bytes of the file are the key's salt; the key is
// PBKDF2-HMAC-SHA512 of the password over 256000 rounds, the HMAC key the same of the
// key over 2 rounds with the salt masked by 0x3a.
constexpr int kPageSize = 4096;
constexpr int kSaltSize = 16;
constexpr int kHmacSize = 64;
constexpr int kKeySize = 32;
constexpr int kKeyRounds = 256000;
constexpr int kHmacKeyRounds = 2;
constexpr char kHmacSaltMask = 0x3a;

/// PBKDF2 with HMAC-SHA512, for keys no longer than one block (64 bytes).
QByteArray pbkdf2Sha512(const QByteArray& secret, const QByteArray& salt, int rounds, int size)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha512, secret);
    mac.addData(salt);
    mac.addData("\0\0\0\1", 4);
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < rounds; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype b = 0; b < t.size(); ++b)
            t[b] = char(t[b] ^ u[b]);
    }
    return t.left(size);
}

} // namespace

bool isNewerFormatPage(const QByteArray& firstPage, const QString& password)
{
    if (firstPage.size() < kPageSize)
        return false;
    // The same page and password give the same answer: the key is slow to make on
    // purpose, and a failed open asks twice (whether, and what to say).
    static QByteArray lastAsked;
    static bool lastAnswer = false;
    const QByteArray asked = QCryptographicHash::hash(
        firstPage.left(kPageSize) + '\0' + password.toUtf8(), QCryptographicHash::Sha256);
    if (asked == lastAsked)
        return lastAnswer;

    const QByteArray salt = firstPage.left(kSaltSize);
    const QByteArray key = pbkdf2Sha512(password.toUtf8(), salt, kKeyRounds, kKeySize);
    QByteArray hmacSalt = salt;
    for (char& c : hmacSalt)
        c = char(c ^ kHmacSaltMask);
    const QByteArray hmacKey = pbkdf2Sha512(key, hmacSalt, kHmacKeyRounds, kKeySize);
    // The check code covers the encrypted page after the salt and its IV, followed by
    // the page number (1) in little-endian order.
    const qsizetype covered = kPageSize - kHmacSize - kSaltSize;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha512, hmacKey);
    mac.addData(firstPage.constData() + kSaltSize, covered);
    mac.addData("\1\0\0\0", 4);
    lastAsked = asked;
    lastAnswer = mac.result() == firstPage.mid(kPageSize - kHmacSize, kHmacSize);
    return lastAnswer;
}

bool isNewerFormatFile(const QString& path, const QString& password)
{
    const Files::PlainFile file = Files::PlainFile::open(path);
    QByteArray page;
    if (file.isOpen() && file.status().st_size >= kPageSize) {
        page.resize(kPageSize);
        qsizetype got = 0;
        while (got < page.size()) {
            const ssize_t n =
                ::pread(file.fd(), page.data() + got, size_t(page.size() - got), off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        page.truncate(got);
    }
    return isNewerFormatPage(page, password);
}

} // namespace CipherFormat
