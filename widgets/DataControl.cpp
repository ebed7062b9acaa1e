/*
 * Connects Qt widgets to a RecordBinding core. Each bound control gets a slot number in the core,
 * and m_bound pairs that slot with the widget, held in a QPointer that turns null once the widget
 * is destroyed. Before any call that writes, compares or moves, sync() gives the core what every
 * control shows. After the core loads a row, its loaded handler calls show(), which fills the
 * controls from the slots and marks them unchanged. m_loading is set only inside show(); while it
 * is set, the controls' change signals do not count the binding's own loads as edits.
 */
#include "widgets/DataControl.h"

#include "widgets/DateBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

/// Clears a flag when the scope ends, also on an exception.
class FlagGuard
{
public:
    // Sets the flag for the guard's lifetime; copying is deleted so that no second destructor can
    // clear the flag early.
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

// Date boxes and check boxes get their own kind; every other widget, including one controlValue
// does not read, is bound as text.
BoundKind kindOf(const QWidget* w)
{
    if (qobject_cast<const DateBox*>(w))
        return BoundKind::Date;
    if (qobject_cast<const QCheckBox*>(w))
        return BoundKind::Check;
    return BoundKind::Text;
}

} // namespace

DataControl::DataControl(QObject* parent) : QObject(parent)
{
    // The core calls this after every load, so the controls follow each move, refresh and AddNew.
    m_core.setLoadedHandler([this] { show(); });
}

DataControl::~DataControl()
{
    // The handler captures this; clearing it leaves the core nothing that calls back into this
    // object while its members are destroyed.
    m_core.setLoadedHandler({});
}

// --- Controls

QVariant DataControl::controlValue(const QWidget* w)
{
    // DateBox is tested before QLineEdit because it derives from QLineEdit; the other order would
    // read its text instead of its date.
    if (auto* date = qobject_cast<const DateBox*>(w))
        // A text that is no date is held as typed: the binding refuses to store it.
        return date->isMistyped() ? QVariant(date->text()) : QVariant(date->value());
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(w))
        return rich->toPlainText();
    if (auto* check = qobject_cast<const QCheckBox*>(w))
        return check->isChecked();
    // A widget of no known kind gives an invalid QVariant.
    return {};
}

void DataControl::setControlValue(QWidget* w, const QVariant& v)
{
    // The same order as controlValue, DateBox first; a widget of no known kind is left as it is.
    if (auto* date = qobject_cast<DateBox*>(w))
        date->setValue(v.toDate());
    else if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(v.toString());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(v.toString());
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setPlainText(v.toString());
    else if (auto* check = qobject_cast<QCheckBox*>(w))
        check->setChecked(v.toBool());
}

void DataControl::sync() const
{
    for (const Bound& b : m_bound) {
        // A destroyed control leaves a null pointer here until its destroyed handler removes the
        // entry, so it is skipped.
        if (b.widget)
            m_core.syncValue(b.slot, controlValue(b.widget));
    }
}

void DataControl::show()
{
    {
        // While the guard holds, the change signals that setControlValue fires reach mark() but do
        // not set the core's value.
        FlagGuard guard(m_loading);
        for (const Bound& b : std::as_const(m_bound)) {
            if (!b.widget)
                continue;
            setControlValue(b.widget, m_core.value(b.slot));
            // What the control made of the value (a date box empties dates before
            // 1900) is what counts as loaded.
            m_core.syncValue(b.slot, controlValue(b.widget));
            m_core.setDataChanged(b.slot, false);
        }
    }
    // Emitted after the guard has ended, so a handler of loaded() that edits a control counts as a
    // change.
    emit loaded();
}

void DataControl::bind(QWidget* control, const QString& fieldName)
{
    if (!control)
        return;
    // A control bound a second time keeps its slot; only the field it names changes.
    if (const Bound* b = find(control)) {
        m_core.setField(b->slot, fieldName);
        return;
    }
    Bound b;
    b.widget = control;
    b.slot = m_core.bind(fieldName, kindOf(control));
    // The control's current value becomes the slot's starting value, marked unchanged, so binding
    // alone is no edit.
    m_core.syncValue(b.slot, controlValue(control));
    m_core.setDataChanged(b.slot, false);
    m_bound << b;

    // The lambdas capture the slot number rather than the Bound entry, whose address can change as
    // m_bound grows.
    const int slot = b.slot;
    auto mark = [this, control, slot] {
        if (!m_loading)
            m_core.setValue(slot, controlValue(control));
    };
    if (auto* date = qobject_cast<DateBox*>(control)) {
        connect(date, &DateBox::valueChanged, this, mark);
        // A mistyped text changes without the value (it stays empty) while it is
        // typed, corrected or emptied.
        connect(date, &QLineEdit::textChanged, this, [this, date, slot, mark] {
            // While a mistyped text changes, the value stays empty and valueChanged stays silent.
            // The text change is passed on while the box is mistyped, and once more while the slot
            // still holds that string, so correcting or emptying the text replaces it.
            if (date->isMistyped() || m_core.value(slot).typeId() == QMetaType::QString)
                mark();
        });
    } else if (auto* line = qobject_cast<QLineEdit*>(control))
        connect(line, &QLineEdit::textChanged, this, mark);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        connect(plain, &QPlainTextEdit::textChanged, this, mark);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        connect(rich, &QTextEdit::textChanged, this, mark);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        connect(check, &QCheckBox::toggled, this, mark);
    // On destruction the slot is released in the core, and the entry is found by the captured slot
    // number.
    connect(control, &QObject::destroyed, this, [this, slot] {
        m_core.unbind(slot);
        m_bound.removeIf([slot](const Bound& x) { return x.slot == slot; });
    });
}

void DataControl::unbind(QWidget* control)
{
    if (!control)
        return;
    // This drops every connection from the control, the destroyed handler included, so destroying
    // it later does not unbind its slot again.
    disconnect(control, nullptr, this, nullptr);
    for (const Bound& b : std::as_const(m_bound)) {
        if (b.widget == control)
            m_core.unbind(b.slot);
    }
    m_bound.removeIf([control](const Bound& b) { return b.widget == control; });
}

// The pointer points into m_bound and holds only until m_bound next changes.
const DataControl::Bound* DataControl::find(QWidget* control) const
{
    for (const Bound& b : m_bound) {
        if (b.widget == control)
            return &b;
    }
    return nullptr;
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

bool DataControl::DataChanged(QWidget* control) const
{
    if (m_loading)
        return false; // what the binding shows is not a change
    const Bound* b = find(control);
    if (!b || !b->widget)
        return false;
    // A handler connected before the binding's own runs first: the value differing
    // from the one loaded counts too.
    m_core.syncValue(b->slot, controlValue(b->widget));
    return m_core.DataChanged(b->slot);
}

void DataControl::setDataChanged(QWidget* control, bool changed)
{
    const Bound* b = find(control);
    if (!b || !b->widget)
        return;
    m_core.syncValue(b->slot, controlValue(b->widget));
    m_core.setDataChanged(b->slot, changed);
}

bool DataControl::anyDataChanged() const
{
    // Syncs first, so any change shown in a control counts even if the core has not heard of it.
    sync();
    return m_core.anyDataChanged();
}

bool DataControl::hasUnsavedChanges() const
{
    sync();
    return m_core.hasUnsavedChanges();
}

// --- Records: each tells the core what the controls show, then forwards.

void DataControl::Refresh(RefreshMode mode)
{
    // The calls that write or check pending changes sync first; those that drop changes or only
    // reload forward directly.
    sync();
    m_core.Refresh(mode);
}

void DataControl::Close()
{
    m_core.Close();
}

void DataControl::UpdateControls()
{
    m_core.UpdateControls();
}

void DataControl::UpdateRecord()
{
    sync();
    m_core.UpdateRecord();
}

void DataControl::DiscardChanges()
{
    // No sync: the controls' changes are dropped anyway.
    m_core.DiscardChanges();
}

void DataControl::MoveFirst()
{
    sync();
    m_core.MoveFirst();
}

void DataControl::MoveLast()
{
    sync();
    m_core.MoveLast();
}

void DataControl::MoveNext()
{
    sync();
    m_core.MoveNext();
}

void DataControl::MovePrevious()
{
    sync();
    m_core.MovePrevious();
}

bool DataControl::FindFirst(const QString& criterion)
{
    sync();
    return m_core.FindFirst(criterion);
}

bool DataControl::FindFirst(const QString& field, const QVariant& value)
{
    sync();
    return m_core.FindFirst(field, value);
}

void DataControl::setBookmark(Bookmark bookmark)
{
    sync();
    m_core.setBookmark(bookmark);
}

void DataControl::AddNew()
{
    sync();
    m_core.AddNew();
}

void DataControl::CancelUpdate()
{
    m_core.CancelUpdate();
}

void DataControl::Delete()
{
    // The current row's control changes are dropped, so nothing is synced first.
    m_core.Delete();
}
