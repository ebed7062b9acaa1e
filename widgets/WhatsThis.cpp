#include "widgets/WhatsThis.h"

#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

const char* const kContext = "whatsThisContext";

bool showAt(const QWidget* control, const QPoint& globalPos)
{
    const int context = WhatsThis::contextOf(control);
    if (context <= 0 || !FindHelpFile())
        return false;
    return Prompter::instance().showHelpPopup(HelpFilePath, context, globalPos);
}

/// One filter for every control with a number.
class Filter : public QObject
{
public:
    static Filter* instance()
    {
        static Filter* filter = [] {
            auto* f = new Filter;
            // Lives as long as the application, not beyond it.
            f->setParent(QCoreApplication::instance());
            return f;
        }();
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || WhatsThis::contextOf(control) <= 0)
            return false;
        switch (e->type()) {
        case QEvent::QueryWhatsThis:
            // Tells What's This mode that this control has help (the pointer shows it).
            e->accept();
            return true;
        case QEvent::WhatsThis:
            showAt(control, static_cast<QHelpEvent*>(e)->globalPos());
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::ShiftModifier) {
                WhatsThis::show(control);
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }
};

} // namespace

namespace WhatsThis {

void attach(QWidget* control, int context)
{
    if (!control)
        return;
    control->setProperty(kContext, context);
    // Installed once: a second install would move the filter, not add one.
    control->installEventFilter(Filter::instance());
}

int contextOf(const QWidget* control)
{
    return control ? control->property(kContext).toInt() : 0;
}

bool show(QWidget* control)
{
    if (!control)
        return false;
    return showAt(control, control->mapToGlobal(control->rect().center()));
}

} // namespace WhatsThis
