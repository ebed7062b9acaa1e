#include "shell/core/RecordBinding.h"

#include "data/DbDate.h"
#include "data/DbValue.h"
#include "shell/core/Formats.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <exception>

namespace {

QString absolutePath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

/// The user's locale for numbers being edited: no group separators, so that the
/// text reads back as the same number.
QLocale editLocale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

/// Whether the failure being handled says that the row is gone: deleted at another
/// workstation. Call only inside a catch block.
bool handlingRowGone()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return RecordBinding::rowDeletedElsewhere(e);
    } catch (...) {
        return false;
    }
}

QString unquoted(QString name)
{
    if (name.size() >= 2) {
        const QChar f = name.front();
        const QChar b = name.back();
        if ((f == QLatin1Char('"') && b == QLatin1Char('"')) ||
            (f == QLatin1Char('`') && b == QLatin1Char('`')) ||
            (f == QLatin1Char('[') && b == QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
    }
    return name;
}

} // namespace

bool RecordBinding::rowDeletedElsewhere(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbException*>(&e);
    return db && db->number() == DbErrorNumber::RecordDeleted;
}

RecordBinding::RecordBinding() = default;

RecordBinding::~RecordBinding() = default;

QString RecordBinding::passwordOf(const QString& connect)
{
    // The password runs to the end of the text, so it may hold ";" itself.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = connect.indexOf(QLatin1String("pwd="), from, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        if (at == 0 || connect.at(at - 1) == QLatin1Char(';') || connect.at(at - 1).isSpace())
            return connect.mid(at + 4);
        from = at + 1;
    }
}

// --- Field types and conversion

FieldType RecordBinding::fieldTypeOfDeclared(const QString& declaredType)
{
    // The engine's own rules for a declared type's affinity, with the two kinds the
    // data layer reads specially (dates, Yes/No) first.
    const QString t = declaredType.trimmed().toUpper();
    if (t.isEmpty())
        return FieldType::Plain;
    if (t.startsWith(QLatin1String("DATE")) || t == QLatin1String("TIMESTAMP"))
        return FieldType::Date;
    if (t.startsWith(QLatin1String("BOOL")))
        return FieldType::Boolean;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")))
        return FieldType::Text;
    if (t.contains(QLatin1String("BLOB")))
        return FieldType::Plain;
    return FieldType::Real; // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL, MONEY, ...
}

QHash<QString, FieldType> RecordBinding::fieldTypesOfCreate(const QString& createTable)
{
    QHash<QString, FieldType> out;
    const qsizetype open = createTable.indexOf(QLatin1Char('('));
    const qsizetype close = createTable.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return out;
    const QString body = createTable.mid(open + 1, close - open - 1);

    // Column definitions are separated by commas outside parentheses and quotes.
    QStringList defs;
    QString cur;
    int depth = 0;
    QChar quote;
    for (const QChar c : body) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            defs << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    defs << cur;

    static const QStringList tableConstraints = {
        QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
        QStringLiteral("CHECK"), QStringLiteral("FOREIGN")};
    static const QStringList typeEnds = {
        QStringLiteral("NOT"),       QStringLiteral("NULL"),       QStringLiteral("DEFAULT"),
        QStringLiteral("PRIMARY"),   QStringLiteral("REFERENCES"), QStringLiteral("UNIQUE"),
        QStringLiteral("CHECK"),     QStringLiteral("COLLATE"),    QStringLiteral("CONSTRAINT"),
        QStringLiteral("GENERATED"), QStringLiteral("AS")};
    static const QRegularExpression token(
        QStringLiteral(R"(\s*("[^"]*"|`[^`]*`|\[[^\]]*\]|[^\s(]+|\([^)]*\)))"));
    for (const QString& def : std::as_const(defs)) {
        QStringList words;
        for (auto it = token.globalMatch(def); it.hasNext();)
            words << it.next().captured(1);
        if (words.isEmpty() || tableConstraints.contains(words.first().toUpper()))
            continue;
        QStringList type;
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (words.at(i).startsWith(QLatin1Char('(')) ||
                typeEnds.contains(words.at(i).toUpper()))
                break;
            type << words.at(i);
        }
        out.insert(unquoted(words.first()).toLower(),
                   fieldTypeOfDeclared(type.join(QLatin1Char(' '))));
    }
    return out;
}

QString RecordBinding::editText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return editLocale().toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    if (DbValue::isNumber(v))
        return editLocale().toString(v.toLongLong());
    return v.toString();
}

QVariant RecordBinding::storedFromText(const QString& text, FieldType type,
                                       const QString& fieldName)
{
    if (type != FieldType::Integer && type != FieldType::Real)
        return text;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {}; // an emptied number box is no number
    // Read as every number the program reads (the user's separators, a keypad "."
    // for the decimal sign).
    double number = 0;
    if (Formats::parseNumber(t, number)) {
        if (type == FieldType::Real)
            return number;
        if (number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qlonglong(number);
    }
    DbEngine::raise(DbException(
        DbErrorKind::Other, RecordBindingError::Conversion,
        type == FieldType::Integer
            ? QStringLiteral("\"%1\" is not a whole number: %2 was not saved.").arg(text, fieldName)
            : QStringLiteral("\"%1\" is not a number: %2 was not saved.").arg(text, fieldName)));
}

FieldType RecordBinding::fieldType(const QString& fieldName) const
{
    return m_fieldTypes.value(fieldName.toLower(), FieldType::Plain);
}

void RecordBinding::readFieldTypes()
{
    const QString definition =
        m_rs.isOpen() && !m_rs.baseTable().isEmpty() ? m_rs.baseTableDefinition() : QString();
    // The same definition gives the same types: a rebinding to another customer's
    // rows need not read it again.
    if (definition == m_fieldTypesOf && !definition.isEmpty())
        return;
    m_fieldTypesOf = definition;
    m_fieldTypes = fieldTypesOfCreate(definition);
}

// --- Connection

void RecordBinding::requireOpen() const
{
    if (!m_rs.isOpen())
        DbEngine::raise(DbException(DbErrorKind::Other, 3420,
                                    QStringLiteral("Object invalid or no longer set.")));
}

void RecordBinding::Refresh(RefreshMode mode)
{
    if (mode == RefreshMode::RefuseChanges && hasUnsavedChanges())
        DbEngine::raise(
            DbException(DbErrorKind::Other, RecordBindingError::UnsavedChanges,
                        QStringLiteral("The changes to this record are neither saved nor "
                                       "dropped; save or drop them first.")));
    const QString path = absolutePath(m_databaseName);
    if (!m_db.isOpen() || absolutePath(m_db.path()) != path) {
        ::Database db = ::Database::open(m_databaseName, passwordOf(m_connect));
        m_rs.close();
        m_rs = {};
        m_db.close();
        m_db = db;
    }
    if (m_recordSource.trimmed().isEmpty()) {
        // Only the connection: the first refresh of a start-up, before the source
        // is known.
        m_rs.close();
        m_rs = {};
        m_fieldTypes.clear();
        m_fieldTypesOf.clear();
        m_currentDeleted = false;
        load();
        return;
    }
    ::Recordset rs = openRows(RecordsetType::Dynaset);
    m_rs.close();
    m_rs = rs;
    m_currentDeleted = false;
    readFieldTypes();
    if (!m_rs.bof() || !m_rs.eof())
        m_rs.moveFirst();
    load();
}

::Recordset RecordBinding::openRows(RecordsetType type)
{
    RecordsetOptions options;
    options.type = type;
    options.params = m_recordParams;
    options.keyset = m_keyset && type == RecordsetType::Dynaset;
    return m_db.openRecordset(m_recordSource, options);
}

void RecordBinding::Close()
{
    m_rs.close();
    m_rs = {};
    m_db.close();
    m_currentDeleted = false;
    m_loadedRow = NoBookmark;
}

// --- Slots

int RecordBinding::bind(const QString& fieldName, BoundKind kind)
{
    Slot s;
    s.id = m_nextId++;
    s.field = fieldName;
    s.kind = kind;
    s.value = slotValueOf(s, QVariant());
    s.loadedValue = s.value;
    m_slots << s;
    return s.id;
}

void RecordBinding::unbind(int slot)
{
    m_slots.removeIf([slot](const Slot& s) { return s.id == slot; });
}

RecordBinding::Slot* RecordBinding::find(int slot)
{
    for (Slot& s : m_slots) {
        if (s.id == slot)
            return &s;
    }
    return nullptr;
}

const RecordBinding::Slot* RecordBinding::find(int slot) const
{
    for (const Slot& s : m_slots) {
        if (s.id == slot)
            return &s;
    }
    return nullptr;
}

void RecordBinding::setField(int slot, const QString& fieldName)
{
    if (Slot* s = find(slot))
        s->field = fieldName;
}

QString RecordBinding::field(int slot) const
{
    const Slot* s = find(slot);
    return s ? s->field : QString();
}

BoundKind RecordBinding::kind(int slot) const
{
    const Slot* s = find(slot);
    return s ? s->kind : BoundKind::Text;
}

QVariant RecordBinding::value(int slot) const
{
    const Slot* s = find(slot);
    return s ? s->value : QVariant();
}

void RecordBinding::setValue(int slot, const QVariant& value)
{
    if (Slot* s = find(slot)) {
        s->value = value;
        s->changed = true;
    }
}

void RecordBinding::syncValue(int slot, const QVariant& value)
{
    if (Slot* s = find(slot))
        s->value = value;
}

bool RecordBinding::changed(const Slot& s) const
{
    return s.changed || s.value != s.loadedValue;
}

bool RecordBinding::DataChanged(int slot) const
{
    const Slot* s = find(slot);
    return s && changed(*s);
}

void RecordBinding::setDataChanged(int slot, bool isChanged)
{
    Slot* s = find(slot);
    if (!s)
        return;
    s->changed = isChanged;
    if (!isChanged)
        s->loadedValue = s->value;
}

bool RecordBinding::anyDataChanged() const
{
    for (const Slot& s : m_slots) {
        if (changed(s))
            return true;
    }
    return false;
}

bool RecordBinding::hasUnsavedChanges() const
{
    if (!m_rs.isOpen() || !anyDataChanged())
        return false;
    if (m_rs.editMode() == EditMode::AddNew)
        return true;
    return !m_currentDeleted && m_loadedRow != NoBookmark;
}

QVariant RecordBinding::slotValueOf(const Slot& s, const QVariant& v) const
{
    switch (s.kind) {
    case BoundKind::Check:
        return !v.isNull() && v.toBool();
    case BoundKind::Date: {
        // Null, unreadable and never-set dates all show as an empty box.
        const QDateTime dt = DbDate::fromStored(v);
        return DbDate::isEmpty(dt) ? QDate() : dt.date();
    }
    case BoundKind::Text:
        break;
    }
    return editText(v);
}

QVariant RecordBinding::storedValue(const Slot& s) const
{
    switch (s.kind) {
    case BoundKind::Check:
        return s.value.toBool();
    case BoundKind::Date: {
        // A date box that kept a mistyped text holds that text: it is no date to store.
        if (s.value.typeId() == QMetaType::QString)
            DbEngine::raise(DbException(DbErrorKind::Other, RecordBindingError::Conversion,
                                        QStringLiteral("\"%1\" is not a date: %2 was not saved.")
                                            .arg(s.value.toString(), s.field)));
        const QDate d = s.value.toDate();
        return DbDate::toStored(d.isValid() ? d : DbDate::neverSet().date());
    }
    case BoundKind::Text:
        break;
    }
    return storedFromText(s.value.toString(), fieldType(s.field), s.field);
}

// --- Loading and writing

void RecordBinding::load()
{
    const bool adding = m_rs.isOpen() && m_rs.editMode() == EditMode::AddNew;
    const bool hasRow =
        m_rs.isOpen() && (adding || (!m_currentDeleted && m_rs.absolutePosition() >= 0));
    m_loadedRow = (hasRow && !adding) ? m_rs.bookmark() : NoBookmark;
    // Read every value before changing any slot: an unknown field fails the load
    // without leaving half a row shown.
    QVariantList values;
    try {
        for (const Slot& s : std::as_const(m_slots))
            values << slotValueOf(s, hasRow ? m_rs.field(s.field) : QVariant());
    } catch (...) {
        if (!hasRow || adding || !handlingRowGone())
            throw;
        // Deleted elsewhere since the rows were read: the slots show no row, and the
        // caller learns why.
        const std::exception_ptr failure = std::current_exception();
        m_currentDeleted = true;
        load();
        std::rethrow_exception(failure);
    }
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        Slot& s = m_slots[i];
        s.value = values.at(i);
        s.loadedValue = s.value;
        s.changed = false;
    }
    if (m_onLoaded)
        m_onLoaded();
}

void RecordBinding::clearChanges()
{
    for (Slot& s : m_slots) {
        s.loadedValue = s.value;
        s.changed = false;
    }
}

QList<QPair<QString, QVariant>> RecordBinding::changedValues() const
{
    QList<QPair<QString, QVariant>> out;
    for (const Slot& s : m_slots) {
        if (changed(s))
            out << qMakePair(s.field, storedValue(s));
    }
    return out;
}

void RecordBinding::write(const QList<QPair<QString, QVariant>>& values)
{
    for (const auto& [name, value] : values)
        m_rs.setField(name, value);
}

void RecordBinding::commitBeforeMove()
{
    if (!m_rs.isOpen())
        return;
    if (m_rs.editMode() == EditMode::AddNew) {
        if (!anyDataChanged()) {
            m_rs.cancelUpdate(); // an untouched new row is dropped
            return;
        }
        // A failed insert keeps the pending row and the typed values for another try.
        const auto values = changedValues();
        write(values);
        m_rs.update();
        m_loadedRow = m_rs.lastModified();
        clearChanges();
        return;
    }
    if (m_currentDeleted || m_loadedRow == NoBookmark || !anyDataChanged())
        return;
    // Converted first: a value that does not fit its field leaves everything as it was.
    const auto values = changedValues();

    // The changes belong to the row the slots were loaded from, also when the
    // window has since moved the recordset itself (reading it to fill a list).
    const bool onRow = m_rs.absolutePosition() >= 0;
    const Bookmark here = onRow ? m_rs.bookmark() : NoBookmark;
    const bool atEnd = !onRow && m_rs.eof();
    const bool atStart = !onRow && !atEnd && m_rs.bof();
    auto goBack = [&] {
        if (here == m_loadedRow)
            return;
        if (here != NoBookmark) {
            m_rs.setBookmark(here);
        } else if (atEnd) {
            m_rs.moveLast();
            m_rs.moveNext();
        } else if (atStart) {
            m_rs.moveFirst();
            m_rs.movePrevious();
        }
    };
    if (here != m_loadedRow)
        m_rs.setBookmark(m_loadedRow);
    try {
        if (m_rs.editMode() != EditMode::Edit)
            m_rs.edit();
        write(values);
        m_rs.update();
    } catch (...) {
        // A row deleted elsewhere takes no write, now or later: the binding knows it is
        // gone, so that its changes no longer hold anything up.
        if (handlingRowGone())
            m_currentDeleted = true;
        // The write's failure is the one to report.
        DbEngine::ErrorsKept kept;
        try {
            if (m_rs.editMode() != EditMode::None)
                m_rs.cancelUpdate();
            goBack();
        } catch (...) {
        }
        throw;
    }
    goBack();
    clearChanges();
}

// --- Records

void RecordBinding::UpdateControls()
{
    // The row as the file holds it now: another workstation may have changed it since
    // it was read. A row that cannot be read again is shown as it was read last.
    if (m_rs.isOpen() && m_rs.editMode() == EditMode::None && !m_currentDeleted &&
        m_rs.absolutePosition() >= 0) {
        try {
            m_rs.move(0);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (handlingRowGone())
                m_currentDeleted = true;
            load();
            std::rethrow_exception(failure);
        }
    }
    load();
}

void RecordBinding::DiscardChanges()
{
    if (m_rs.isOpen() && m_rs.editMode() != EditMode::None)
        m_rs.cancelUpdate();
    load();
}

void RecordBinding::UpdateRecord()
{
    requireOpen();
    if (m_rs.editMode() == EditMode::AddNew) {
        const auto values = changedValues();
        write(values);
        m_rs.update();
        // The recordset is back on the row before the new one; the slots keep what
        // was written, so they stand for the new row from now on (Bookmark =
        // LastModified makes it current).
        m_loadedRow = m_rs.lastModified();
        clearChanges();
        return;
    }
    if (!anyDataChanged())
        return;
    if (m_currentDeleted)
        DbEngine::raise(DbException(DbErrorKind::Other, DbErrorNumber::RecordDeleted,
                                    QStringLiteral("Record is deleted.")));
    // Values typed while no row was shown have nowhere to go: saying so beats
    // reporting a write that did not happen.
    if (m_loadedRow == NoBookmark)
        DbEngine::raise(DbException(DbErrorKind::NoCurrentRow, DbErrorNumber::NoCurrentRecord,
                                    QStringLiteral("No current record.")));
    commitBeforeMove();
}

void RecordBinding::MoveFirst()
{
    requireOpen();
    commitBeforeMove();
    m_rs.moveFirst();
    m_currentDeleted = false;
    load();
}

void RecordBinding::MoveLast()
{
    requireOpen();
    commitBeforeMove();
    m_rs.moveLast();
    m_currentDeleted = false;
    load();
}

void RecordBinding::MoveNext()
{
    requireOpen();
    commitBeforeMove();
    m_rs.moveNext();
    m_currentDeleted = false;
    load();
}

void RecordBinding::MovePrevious()
{
    requireOpen();
    commitBeforeMove();
    m_rs.movePrevious();
    m_currentDeleted = false;
    load();
}

bool RecordBinding::FindFirst(const QString& criterion)
{
    requireOpen();
    return searchAndMove([&](::Recordset& rs) { return rs.findFirst(criterion); });
}

bool RecordBinding::FindFirst(const QString& field, const QVariant& value)
{
    requireOpen();
    return searchAndMove([&](::Recordset& rs) { return rs.findFirst(field, value); });
}

bool RecordBinding::searchAndMove(const std::function<bool(::Recordset&)>& search)
{
    if (m_rs.editMode() == EditMode::AddNew) {
        // The recordset's own search drops its pending row, and building it again
        // would take another number: look in a fresh read of the rows first, and
        // leave the pending row alone when nothing matches. A keyset's search looks
        // the rows up in the database, so a fresh keyset of them serves.
        ::Recordset probe = openRows(m_keyset ? RecordsetType::Dynaset : RecordsetType::Snapshot);
        const bool matches = search(probe);
        probe.close();
        if (!matches)
            return false;
        if (anyDataChanged()) {
            // The new row is written before the move, as every move writes the row
            // it leaves.
            const auto values = changedValues();
            write(values);
            m_rs.update();
            m_loadedRow = m_rs.lastModified();
            clearChanges();
        }
        const bool found = search(m_rs); // drops an untouched new row
        if (!found && m_loadedRow != NoBookmark && m_rs.editMode() == EditMode::None)
            m_rs.setBookmark(m_loadedRow); // the row only the fresh read had: stay
        m_currentDeleted = false;
        load();
        return found;
    }

    if (!search(m_rs))
        return false; // no move, no write
    try {
        commitBeforeMove(); // writes the row left
    } catch (...) {
        // Back on the row the slots still show, changes pending.
        DbEngine::ErrorsKept kept;
        try {
            if (m_loadedRow != NoBookmark)
                m_rs.setBookmark(m_loadedRow);
        } catch (...) {
            // The write's failure is the one to report.
        }
        throw;
    }
    m_currentDeleted = false;
    load();
    return true;
}

void RecordBinding::setBookmark(Bookmark bm)
{
    requireOpen();
    commitBeforeMove();
    m_rs.setBookmark(bm);
    m_currentDeleted = false;
    load();
}

void RecordBinding::AddNew()
{
    requireOpen();
    commitBeforeMove();
    m_rs.addNew();
    load();
}

void RecordBinding::CancelUpdate()
{
    if (m_rs.isOpen() && m_rs.editMode() != EditMode::None)
        m_rs.cancelUpdate();
    load();
}

void RecordBinding::Delete()
{
    requireOpen();
    try {
        m_rs.deleteCurrent();
    } catch (...) {
        if (handlingRowGone()) {
            m_currentDeleted = true;
            m_loadedRow = NoBookmark;
        }
        throw;
    }
    // The row is gone: what its slots still show is not written anywhere.
    m_currentDeleted = true;
    m_loadedRow = NoBookmark;
    clearChanges();
}

bool RecordBinding::isAddingNew() const
{
    return m_rs.isOpen() && m_rs.editMode() == EditMode::AddNew;
}

bool RecordBinding::noCurrentRow() const
{
    if (!m_rs.isOpen())
        return true;
    if (m_rs.editMode() == EditMode::AddNew)
        return false;
    return m_currentDeleted || m_rs.absolutePosition() < 0;
}
