#include "shell/DataControl.h"

#include "data/DbDate.h"
#include "shell/DateBox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

/// Clears a flag when the scope ends, also on an exception.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

QString absolutePath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

} // namespace

DataControl::DataControl(QObject* parent) : QObject(parent) {}

DataControl::~DataControl() = default;

QString DataControl::passwordOf(const QString& connect)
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

void DataControl::requireOpen() const
{
    if (!m_rs.isOpen())
        DbEngine::raise(DbException(DbErrorKind::Other, 3420,
                                    QStringLiteral("Object invalid or no longer set.")));
}

// --- Properties and connection

void DataControl::Refresh()
{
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
        m_currentDeleted = false;
        load();
        return;
    }
    ::Recordset rs = m_db.openRecordset(m_recordSource, RecordsetType::Dynaset);
    m_rs.close();
    m_rs = rs;
    m_currentDeleted = false;
    if (!m_rs.bof() || !m_rs.eof())
        m_rs.moveFirst();
    load();
}

void DataControl::Close()
{
    m_rs.close();
    m_rs = {};
    m_db.close();
    m_currentDeleted = false;
    m_loadedRow = NoBookmark;
}

// --- Bound controls

void DataControl::bind(QWidget* control, const QString& fieldName)
{
    if (!control)
        return;
    if (Bound* b = find(control)) {
        b->field = fieldName;
        return;
    }
    Bound b;
    b.widget = control;
    b.field = fieldName;
    b.loadedValue = controlValue(control);
    m_bound << b;

    auto mark = [this, control] { onControlChanged(control); };
    if (auto* date = qobject_cast<DateBox*>(control))
        connect(date, &DateBox::valueChanged, this, mark);
    else if (auto* line = qobject_cast<QLineEdit*>(control))
        connect(line, &QLineEdit::textChanged, this, mark);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        connect(plain, &QPlainTextEdit::textChanged, this, mark);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        connect(rich, &QTextEdit::textChanged, this, mark);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        connect(check, &QCheckBox::toggled, this, mark);
    connect(control, &QObject::destroyed, this, [this, control] {
        m_bound.removeIf(
            [control](const Bound& b) { return b.widget.isNull() || b.widget == control; });
    });
}

void DataControl::unbind(QWidget* control)
{
    if (!control)
        return;
    disconnect(control, nullptr, this, nullptr);
    m_bound.removeIf([control](const Bound& b) { return b.widget == control; });
}

DataControl::Bound* DataControl::find(QWidget* control)
{
    for (Bound& b : m_bound) {
        if (b.widget == control)
            return &b;
    }
    return nullptr;
}

const DataControl::Bound* DataControl::find(QWidget* control) const
{
    for (const Bound& b : m_bound) {
        if (b.widget == control)
            return &b;
    }
    return nullptr;
}

QString DataControl::boundField(QWidget* control) const
{
    const Bound* b = find(control);
    return b ? b->field : QString();
}

QList<QWidget*> DataControl::boundControls() const
{
    QList<QWidget*> out;
    for (const Bound& b : m_bound) {
        if (b.widget)
            out << b.widget.data();
    }
    return out;
}

void DataControl::onControlChanged(QWidget* control)
{
    if (m_loading)
        return;
    if (Bound* b = find(control))
        b->changed = true;
}

bool DataControl::changed(const Bound& b) const
{
    // A handler connected before the binding's own runs first: the value differing
    // from the one loaded counts too.
    return b.widget && (b.changed || controlValue(b.widget) != b.loadedValue);
}

bool DataControl::DataChanged(QWidget* control) const
{
    if (m_loading)
        return false; // what the binding shows is not a change
    const Bound* b = find(control);
    return b && changed(*b);
}

void DataControl::setDataChanged(QWidget* control, bool isChanged)
{
    Bound* b = find(control);
    if (!b)
        return;
    b->changed = isChanged;
    if (!isChanged)
        b->loadedValue = controlValue(control);
}

bool DataControl::anyDataChanged() const
{
    for (const Bound& b : m_bound) {
        if (changed(b))
            return true;
    }
    return false;
}

QVariant DataControl::controlValue(const QWidget* w) const
{
    if (auto* date = qobject_cast<const DateBox*>(w))
        return date->value();
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(w))
        return rich->toPlainText();
    if (auto* check = qobject_cast<const QCheckBox*>(w))
        return check->isChecked();
    return {};
}

void DataControl::setControlValue(QWidget* w, const QVariant& v)
{
    const QString text = v.isNull() ? QString() : v.toString();
    if (auto* date = qobject_cast<DateBox*>(w)) {
        // Null, unreadable and never-set dates all show as an empty box.
        const QDateTime dt = DbDate::fromStored(v);
        date->setValue(DbDate::isEmpty(dt) ? QDate() : dt.date());
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        rich->setPlainText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        check->setChecked(!v.isNull() && v.toBool());
    }
}

QVariant DataControl::storedValue(const QWidget* w) const
{
    if (auto* date = qobject_cast<const DateBox*>(w))
        return DbDate::toStored(date->storedValue()); // empty: the never-set date
    return controlValue(w);
}

// --- Loading and writing

void DataControl::load()
{
    {
        FlagGuard guard(m_loading);
        const bool adding = m_rs.isOpen() && m_rs.editMode() == EditMode::AddNew;
        const bool hasRow =
            m_rs.isOpen() && (adding || (!m_currentDeleted && m_rs.absolutePosition() >= 0));
        m_loadedRow = (hasRow && !adding) ? m_rs.bookmark() : NoBookmark;
        for (Bound& b : m_bound) {
            if (!b.widget)
                continue;
            setControlValue(b.widget, hasRow ? m_rs.field(b.field) : QVariant());
            b.loadedValue = controlValue(b.widget);
            b.changed = false;
        }
    }
    emit loaded();
}

void DataControl::clearChanges()
{
    for (Bound& b : m_bound) {
        if (!b.widget)
            continue;
        b.loadedValue = controlValue(b.widget);
        b.changed = false;
    }
}

void DataControl::writeChanged()
{
    for (const Bound& b : std::as_const(m_bound)) {
        if (changed(b))
            m_rs.setField(b.field, storedValue(b.widget));
    }
}

void DataControl::commitBeforeMove()
{
    if (!m_rs.isOpen())
        return;
    if (m_rs.editMode() == EditMode::AddNew) {
        if (!anyDataChanged()) {
            m_rs.cancelUpdate(); // an untouched new row is dropped
            return;
        }
        // A failed insert keeps the pending row and the typed values for another try.
        writeChanged();
        m_rs.update();
        m_loadedRow = m_rs.lastModified();
        clearChanges();
        return;
    }
    if (m_currentDeleted || m_loadedRow == NoBookmark || !anyDataChanged())
        return;

    // The changes belong to the row the controls were loaded from, also when the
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
        writeChanged();
        m_rs.update();
    } catch (...) {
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

void DataControl::UpdateControls()
{
    load();
}

void DataControl::UpdateRecord()
{
    requireOpen();
    if (m_rs.editMode() == EditMode::AddNew) {
        writeChanged();
        m_rs.update();
        // The recordset is back on the row before the new one; the controls keep
        // what was written, so they stand for the new row from now on (Bookmark =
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

void DataControl::MoveFirst()
{
    requireOpen();
    commitBeforeMove();
    m_rs.moveFirst();
    m_currentDeleted = false;
    load();
}

void DataControl::MoveLast()
{
    requireOpen();
    commitBeforeMove();
    m_rs.moveLast();
    m_currentDeleted = false;
    load();
}

void DataControl::MoveNext()
{
    requireOpen();
    commitBeforeMove();
    m_rs.moveNext();
    m_currentDeleted = false;
    load();
}

void DataControl::MovePrevious()
{
    requireOpen();
    commitBeforeMove();
    m_rs.movePrevious();
    m_currentDeleted = false;
    load();
}

bool DataControl::FindFirst(const QString& criterion)
{
    requireOpen();
    return searchAndMove([&] { return m_rs.findFirst(criterion); });
}

bool DataControl::FindFirst(const QString& field, const QVariant& value)
{
    requireOpen();
    return searchAndMove([&] { return m_rs.findFirst(field, value); });
}

bool DataControl::searchAndMove(const std::function<bool()>& search)
{
    if (m_rs.editMode() == EditMode::AddNew) {
        // The search drops the recordset's pending row; keep what it held so that a
        // search without a match leaves everything as it was.
        const QStringList names = m_rs.fieldNames();
        QVariantList held;
        for (const QString& n : names)
            held << m_rs.field(n);
        const bool dirty = anyDataChanged();
        const bool found = search();
        if (found && !dirty) {
            // The untouched new row goes; the found row shows.
            m_currentDeleted = false;
            load();
            return true;
        }
        const Bookmark target = found ? m_rs.bookmark() : NoBookmark;
        m_rs.addNew();
        const QString key = m_rs.keyField();
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(key, Qt::CaseInsensitive) == 0)
                continue;
            if (m_rs.field(names.at(i)) != held.at(i))
                m_rs.setField(names.at(i), held.at(i));
        }
        if (!found)
            return false;
        writeChanged();
        m_rs.update();
        clearChanges();
        m_rs.setBookmark(target);
        m_currentDeleted = false;
        load();
        return true;
    }

    if (!search())
        return false; // no move, no write
    try {
        commitBeforeMove(); // writes the row left
    } catch (...) {
        // Back on the row the controls still show, changes pending.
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

void DataControl::setBookmark(Bookmark bm)
{
    requireOpen();
    commitBeforeMove();
    m_rs.setBookmark(bm);
    m_currentDeleted = false;
    load();
}

void DataControl::AddNew()
{
    requireOpen();
    commitBeforeMove();
    m_rs.addNew();
    load();
}

void DataControl::CancelUpdate()
{
    if (m_rs.isOpen() && m_rs.editMode() != EditMode::None)
        m_rs.cancelUpdate();
    load();
}

void DataControl::Delete()
{
    requireOpen();
    m_rs.deleteCurrent();
    // The row is gone: what its controls still show is not written anywhere.
    m_currentDeleted = true;
    m_loadedRow = NoBookmark;
    clearChanges();
}

bool DataControl::isAddingNew() const
{
    return m_rs.isOpen() && m_rs.editMode() == EditMode::AddNew;
}

bool DataControl::noCurrentRow() const
{
    if (!m_rs.isOpen())
        return true;
    if (m_rs.editMode() == EditMode::AddNew)
        return false;
    return m_currentDeleted || m_rs.absolutePosition() < 0;
}
