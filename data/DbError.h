#pragma once

#include <QList>
#include <QString>

#include <exception>

/// One entry of the engine's error collection: the engine's number and description.
struct DbErrorEntry
{
    int number = 0;
    QString description;
};

/// What kind of failure an engine error is. Only Damaged may lead into repair and
/// backup restore; Busy is a passing state of a healthy shared file.
enum class DbErrorKind
{
    Other,        ///< a statement, constraint or usage error
    Busy,         ///< the file is busy or locked by another connection
    Damaged,      ///< not a database, wrong key, corrupt, failed integrity check
    Missing,      ///< the file does not exist (it is never created by an open)
    NoCurrentRow, ///< the recordset stands on no row (BOF/EOF)
    Io            ///< the file could not be read or written
};

/// Numbers of some errors callers may want to tell apart. Engine errors carry the
/// engine's own result code (5 busy, 6 locked, 11 corrupt, 19 constraint, 26 not a
/// database); errors of the data layer itself use numbers from 3000 up.
namespace DbErrorNumber {
constexpr int Busy = 5;
constexpr int Locked = 6;
constexpr int Corrupt = 11;
constexpr int Full = 13;
constexpr int Constraint = 19;
constexpr int NotADatabase = 26;
constexpr int NoCurrentRecord = 3021;
constexpr int FileMissing = 3024;
constexpr int OpenedExclusively = 3045;
constexpr int InvalidBookmark = 3159;
constexpr int RecordDeleted = 3167;
constexpr int FileExists = 3204;
constexpr int ItemNotFound = 3265;
constexpr int InUse = 3356;
} // namespace DbErrorNumber

/// Raised by every operation of the data layer that fails. Carries one or more
/// engine error entries. Building one changes nothing else: the layer sets the
/// process's engine error collection (DbEngine::errors()) where it throws, so an
/// exception made and dropped (a rollback in a destructor, a cancel path) never
/// replaces the failure that is reported.
class DbException : public std::exception
{
public:
    DbException(DbErrorKind kind, QList<DbErrorEntry> entries);
    DbException(DbErrorKind kind, int number, const QString& description);

    DbErrorKind kind() const { return m_kind; }
    const QList<DbErrorEntry>& entries() const { return m_entries; }
    /// The first entry's number and description.
    int number() const;
    QString description() const;
    const char* what() const noexcept override;

private:
    DbErrorKind m_kind;
    QList<DbErrorEntry> m_entries;
    QByteArray m_what;
};

/// The engine's error collection of this process: the entries of the last failure
/// the layer reported. Like the connection list, it belongs to the program's one
/// thread (data/SingleThread.h).
namespace DbEngine {
const QList<DbErrorEntry>& errors();
void setErrors(const QList<DbErrorEntry>& entries);
void clearErrors();
/// The entries as "[n] description" lines joined by CR LF: the one form in which
/// engine errors are shown (GetDAOErrors, DbException::what()).
QString errorLines(const QList<DbErrorEntry>& entries);
/// Makes e's entries the error collection and throws e: how code outside the
/// layer raises an engine-style failure that GetDAOErrors() must report.
[[noreturn]] void raise(const DbException& e);

/// Keeps the error collection as it is for its lifetime: around cleanup whose own
/// failure is dropped, so that the failure being reported stays the one reported.
class ErrorsKept
{
public:
    ErrorsKept() : m_saved(errors()) {}
    ~ErrorsKept() { setErrors(m_saved); }
    ErrorsKept(const ErrorsKept&) = delete;
    ErrorsKept& operator=(const ErrorsKept&) = delete;

private:
    QList<DbErrorEntry> m_saved;
};

/// Makes other workstations' committed changes visible to the next read. The layer
/// keeps no statement or read transaction open between calls, so this only has to
/// make sure of that.
void idle();
} // namespace DbEngine
