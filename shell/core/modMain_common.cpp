// The common module's pure routines: program folder, strings, number and letter-case
// helpers, the exchange rate and the firm data's stored form.

#include "shell/core/modMain.h"

#include "data/DbError.h"
#include "resources/StringTable.h"
#include "shell/core/Formats.h"
#include "shell/core/SettingsStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

#include <array>
#include <cmath>

namespace {

const QString kSettings = QStringLiteral("Settings");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

// Removes the blanks (spaces) at both ends, nothing else.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

QString upperFirst(const QString& s)
{
    if (s.isEmpty())
        return s;
    const qsizetype n = (s.at(0).isHighSurrogate() && s.size() > 1) ? 2 : 1;
    return s.left(n).toUpper() + s.mid(n);
}

// Splits at sep, trims and drops empty pieces, capitalises each piece, joins with sep.
QString capitalisePieces(const QString& text, const QString& sep)
{
    const QStringList parts = text.split(sep);
    QStringList out;
    out.reserve(parts.size());
    for (const QString& p : parts) {
        const QString t = trimBlanks(p);
        if (!t.isEmpty())
            out << upperFirst(t);
    }
    return out.join(sep);
}

// Windows-1250 for bytes 0x80..0xFF. The five bytes the code page leaves undefined
// stand for their own C1 control code points, so the table is a one-to-one mapping
// of every byte 1..255 and any scrambled byte has a character to be stored as.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

bool isUndefinedByte(int b)
{
    return b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98;
}

char16_t byteToChar(int b)
{
    return b < 0x80 ? char16_t(b) : kHighHalf[size_t(b - 0x80)];
}

// The byte of a character, or 0 when the table has none (NUL included).
int charToByte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    static const QHash<char16_t, int> reverse = [] {
        QHash<char16_t, int> r;
        for (int b = 0x80; b <= 0xFF; ++b)
            r.insert(byteToChar(b), b);
        return r;
    }();
    return reverse.value(u, 0);
}

// Where text holds its first character that the firm data cannot keep: one outside
// Windows-1250 (a byte the code page leaves undefined counts as outside), or NUL.
qsizetype firstUnstorable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = charToByte(text.at(i));
        if (b == 0 || isUndefinedByte(b))
            return i;
    }
    return -1;
}

// The substitution base of the firm data's stored form.
constexpr qint64 kSubstitutionBase = 217;

} // namespace

// --- Program folder and paths ------------------------------------------------------

QString programFolder()
{
    const QString fromEnv = qEnvironmentVariable("DORVANEL_PROGRAM_FOLDER");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable())
            return exeDir;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

QString programFile(const QString& name)
{
    return QDir(programFolder()).filePath(name);
}

QString programDataFile(const QString& name)
{
    const QString own = programFile(name);
    if (QFileInfo(own).isFile() || !QCoreApplication::instance())
        return own;
    // An installed copy whose program folder moved to the per-user data folder (the
    // executable's folder is not writable) still finds what was installed with it.
    const QDir exe(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {exe.filePath(name), exe.filePath(QStringLiteral("../share/dorvanel/") + name)}) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return own;
}

QString pdfFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString databasePath()
{
    return SettingsStore::read(kSettings, QStringLiteral("DatabasePath"),
                               programFile(QStringLiteral("Vamoris.mdb")));
}

// --- Strings ------------------------------------------------------------------------

QString PlaceholderText(const QVariant& value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return SettingsStore::boolText(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
        return SettingsStore::singleText(value.toFloat());
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d == 0.0)
            return QStringLiteral("0");
        return locale.toString(d, 'g', 15);
    }
    case QMetaType::QDate:
        return Formats::dateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        return Formats::dateText(t.date()) + QLatin1Char(' ') + Formats::clock(t.time(), false);
    }
    default:
        return value.toString();
    }
}

QString LoadResStringEx(int id, std::initializer_list<Placeholder> pairs)
{
    return StringTable::fill(StringTable::text(id), pairs, PlaceholderText);
}

QString GetDAOErrors()
{
    return DbEngine::errorLines(DbEngine::errors());
}

QString GetDAOErrors(const DbException& e)
{
    return DbEngine::errorLines(e.entries());
}

QString GetDAOErrors(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbException*>(&e))
        return GetDAOErrors(*db);
    return QStringLiteral("[0] ") + QString::fromUtf8(e.what());
}

QString GetLocaleString(int item)
{
    const QLocale locale;
    switch (item) {
    case 14:
        return locale.decimalPoint();
    case 15:
        return locale.groupSeparator();
    default:
        return {};
    }
}

std::optional<float> ReadSingle(const QString& text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // A leading sign is no decimal separator: negative window places must read back.
    const qsizetype start = (s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+')) ? 1 : 0;
    for (qsizetype i = start; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            const QString sep(c);
            s = s.left(start) + s.mid(start).replace(sep, GetLocaleString(14));
            break;
        }
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const float f = locale.toFloat(s, &ok);
    if (!ok || !std::isfinite(f))
        return std::nullopt;
    return f;
}

float StrToSingle(const QString& text)
{
    return ReadSingle(text).value_or(0.0f);
}

QString ChangeCase(const QString& text, int mode)
{
    if (text.isEmpty())
        return text;
    switch (mode) {
    case 0:
        return text.toUpper();
    case 1:
        return text.toLower();
    case 2:
        return upperFirst(text);
    case 3:
        return capitalisePieces(text, QStringLiteral(" "));
    case 4: {
        QString r = text;
        for (const QString& sep :
             {QStringLiteral(". "), QStringLiteral("! "), QStringLiteral("? ")})
            r = trimBlanks(capitalisePieces(r, sep));
        return r;
    }
    default:
        return text;
    }
}

QString GetFileName(const QString& path)
{
    const qsizetype at =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return at < 0 ? path : path.mid(at + 1);
}

float GetExchangeRate()
{
    const QString key = QStringLiteral("KursKupovni");
    QString s = SettingsStore::read(kSettings, key, QStringLiteral("80"));
    // Digits with at most one decimal separator of either kind; the separator becomes
    // the user's. Anything else (a sign, an exponent, letters) is no rate.
    static const QRegularExpression form(QStringLiteral("^[0-9]*([.,][0-9]*)?$"));
    bool ok = form.match(s).hasMatch() && s.contains(QRegularExpression(QStringLiteral("[0-9]")));
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            s.replace(c, GetLocaleString(14));
            break;
        }
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    float rate = 0.0f;
    if (ok)
        rate = locale.toFloat(s, &ok);
    // Prices are divided by the rate: a text that is no positive number falls back to
    // the default, and the store is made to agree with the value in use.
    if (!ok || !std::isfinite(rate) || rate <= 0.0f) {
        SettingsStore::write(kSettings, key, QStringLiteral("80"));
        return 80.0f;
    }
    SettingsStore::write(kSettings, key, s);
    return rate;
}

// --- Firm data ----------------------------------------------------------------------

QString SwapPairs(const QString& text, bool unscramble)
{
    const qsizetype n = text.size();
    if (n < 3)
        return text;
    QString r = text;
    const auto pass = [&r, n](qsizetype first) {
        for (qsizetype i = first; i + 1 < n; i += 2)
            std::swap(r[i], r[i + 1]);
    };
    if (unscramble) {
        pass(1);
        pass(0);
    } else {
        pass(0);
        pass(1);
    }
    return r;
}

bool SubstituteChars(const QString& text, QString& result)
{
    result.clear();
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = charToByte(text.at(i));
        if (c == 0)
            return false;
        // Wraps inside 1..255 and undoes itself: applying it twice gives c back.
        const qint64 pos = i + 1;
        qint64 m = (kSubstitutionBase - c - pos - 1) % 255;
        if (m < 0)
            m += 255;
        out[i] = QChar(byteToChar(int(m + 1)));
    }
    result = out;
    return true;
}

bool CanStoreFirmData(const QString& text)
{
    return firstUnstorable(text) < 0;
}

QString FirmDataRefusal(const QString& text)
{
    const qsizetype at = firstUnstorable(text);
    if (at < 0)
        return {};
    const QChar c = text.at(at);
    QString shown;
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        shown = text.mid(at, 2);
    else if (c.isPrint())
        shown = QString(c);
    else
        shown = QStringLiteral("U+") +
                QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return LoadResStringEx(10990, {{QStringLiteral("|1"), shown}});
}

bool WriteFirmData(const QString& key, const QString& text, const QString& section)
{
    const QString plain = text.trimmed();
    if (!CanStoreFirmData(plain))
        return false;
    QString stored;
    if (!SubstituteChars(SwapPairs(plain, false), stored))
        return false;
    SettingsStore::write(section, key, stored);
    return true;
}

QString ReadFirmData(const QString& key, const QString& section)
{
    const QString stored = SettingsStore::read(section, key, QString());
    QString swapped;
    // A value put there some other way cannot be turned back; show it as it stands.
    if (!SubstituteChars(stored, swapped))
        return stored;
    return SwapPairs(swapped, true);
}
