/*
 * The price-list print dialog. It lays out three framed panels in twips: the product range
 * options, the stock options, and the header, footer, firm-data and decimals controls. It widens
 * that layout when captions need more room, then fills it from the stored choices in the PriceList
 * settings section. Each stored choice is read in its own step, and read errors are gathered into
 * one message box. The print button saves the choices, then lays out and previews the price list
 * through showPriceList, and the dialog stays open. The window place is written once, from done()
 * or from the destructor, whichever runs first.
 */
#include "catalogue/frmKonfigPrint.h"

#include "catalogue/core/PriceList.h"
#include "printing/ReportPreview.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

int px(int twips)
{
    return Twips::toPixels(twips);
}

QString S(int id)
{
    return LoadResStringEx(id);
}

// Every layout constant below is in twips; this turns a twip rectangle into pixels.
QRect rc(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

/// A run-time error of loading or printing: its number and description.
struct RunError
{
    // Number shown in the load error message: 13 for a stored value that is not a whole number,
    // 340 or 380 for an index outside its control.
    int number;
    QString description;
};

/// Reads a stored whole number; text that is not one is a type mismatch.
int storedNumber(const QString& key, const QString& def)
{
    bool ok = false;
    const int v = SettingsStore::read(PriceList::Section, key, def).trimmed().toInt(&ok);
    if (!ok)
        throw RunError{13, QStringLiteral("Type mismatch")};
    return v;
}

// Wraps PriceList::run in a wait cursor and hands it the progress callback through
// ReportPreview::keepAlive. A failed run leaves its text in ErrText and shows nothing. An empty
// result shows its own information box and leaves ErrText empty, so a caller that only checks
// ErrText treats it as success.
void showPriceList(QWidget* owner, const PriceList::Options& options,
                   const Report::Progress& progress, QString& ErrText)
{
    Prompter::instance().setWaitCursor(true);
    PriceList::Result r =
        PriceList::run(options, PriceList::report(), ReportPreview::keepAlive(progress));
    // The wait cursor is cleared before any message box or preview appears.
    Prompter::instance().setWaitCursor(false);
    if (!r.ok) {
        ErrText = r.errorText;
        return;
    }
    if (r.noData) {
        msgBox(S(10821), MsgIcon::Information);
        return;
    }
    // Whether the preview shows the table of contents comes from the report object, not from the
    // options passed in.
    ReportPreview::Display(owner, r.layout, PriceList::report().TOCVisible, S(10826));
}

} // namespace

frmKonfigPrint::frmKonfigPrint(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmKonfigPrint"));
    setWindowTitle(S(10800));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(px(5670), px(6420));

    // Three frames stacked down the dialog, each with a borderless panel inside that holds its
    // controls.
    const QRect frames[3] = {rc(120, 120, 5415, 1455), rc(120, 1680, 5415, 1215),
                             rc(120, 3000, 5415, 2175)};
    const QRect panels[3] = {rc(120, 360, 5175, 975), rc(120, 360, 5175, 735),
                             rc(120, 240, 5175, 1815)};
    const int frameCaptions[3] = {10801, 10806, 10810};
    for (int i = 0; i < 3; ++i) {
        Frame1[i] = new QGroupBox(S(frameCaptions[i]), this);
        Frame1[i]->setObjectName(QStringLiteral("Frame1_%1").arg(i));
        Frame1[i]->setGeometry(frames[i]);
        Picture1[i] = new QWidget(Frame1[i]);
        Picture1[i]->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        Picture1[i]->setGeometry(panels[i]);
    }
    const int rangeWidths[4] = {1455, 2895, 3615, 5175};
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new QRadioButton(S(10802 + i), Picture1[0]);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        // Options sit 240 twips apart; each is made 3 pixels taller than its twip height.
        Option1[i]->setGeometry(rc(0, 240 * i, rangeWidths[i], 195).adjusted(0, 0, 0, 3));
    }
    const int stockWidths[3] = {2775, 3975, 4095};
    for (int i = 0; i < 3; ++i) {
        Option2[i] = new QRadioButton(S(10807 + i), Picture1[1]);
        Option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        Option2[i]->setGeometry(rc(0, 240 * i, stockWidths[i], 195).adjusted(0, 0, 0, 3));
    }
    // These defaults are set before Form_Load, so a stored index that fails to load still leaves
    // one option checked in each group.
    Option1[0]->setChecked(true);
    Option2[0]->setChecked(true);

    Label1[0] = new QLabel(S(10811), Picture1[2]);
    Label1[0]->setGeometry(rc(0, 240, 855, 255));
    Text1[0] = new QLineEdit(Picture1[2]);
    Text1[0]->setGeometry(rc(840, 120, 4335, 315));
    Label1[1] = new QLabel(S(10812), Picture1[2]);
    Label1[1]->setGeometry(rc(0, 720, 855, 255));
    Text1[1] = new QLineEdit(Picture1[2]);
    Text1[1]->setGeometry(rc(840, 600, 4335, 315));
    Check1[0] = new QCheckBox(S(10813), Picture1[2]);
    Check1[0]->setGeometry(rc(840, 960, 4215, 195).adjusted(0, 0, 0, 3));
    Label1[2] = new QLabel(S(10814), Picture1[2]);
    Label1[2]->setGeometry(rc(0, 1560, 2775, 255));
    Combo1 = new QComboBox(Picture1[2]);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(rc(2880, 1440, 2295, 315));
    // The table-of-contents box belongs to the dialog itself, below the third frame, so
    // fitCaptions measures it against the window width.
    Check1[1] = new QCheckBox(S(10815), this);
    Check1[1]->setGeometry(rc(120, 5280, 4335, 195).adjusted(0, 0, 0, 3));
    for (int i = 0; i < 3; ++i)
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
    for (int i = 0; i < 2; ++i) {
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1[i]->installEventFilter(this);
        Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
    }
    // Buddies let each label's mnemonic move the focus to its field.
    Label1[0]->setBuddy(Text1[0]);
    Label1[1]->setBuddy(Text1[1]);
    Label1[2]->setBuddy(Combo1);

    // Command1[0] prints and Command1[1] cancels (Command1_Click rejects for index 1).
    Command1[0] = new QPushButton(S(10816), this);
    Command1[0]->setGeometry(rc(2895, 5880, 1200, 375));
    Command1[1] = new QPushButton(S(10817), this);
    Command1[1]->setGeometry(rc(1575, 5880, 1200, 375));
    for (int i = 0; i < 2; ++i) {
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    // Enter in any field presses the print button.
    Command1[0]->setDefault(true);
    Command1[0]->setAutoDefault(true);

    // Runs before Form_Load, which restores only the window position, so the widened size is the
    // one shown.
    fitCaptions();

    // The hand pointer over what can be clicked, the default one elsewhere.
    for (QWidget* w : std::initializer_list<QWidget*>{
             Option1[0], Option1[1], Option1[2], Option1[3], Option2[0], Option2[1], Option2[2],
             Check1[0], Check1[1], Command1[0], Command1[1]})
        w->setCursor(Qt::PointingHandCursor);

    // Connected after the default states are set; Form_Load still calls Check1_Click itself,
    // because setChecked with an unchanged state emits no toggled signal.
    connect(Check1[0], &QCheckBox::toggled, this, [this] { Check1_Click(0); });

    QWidget* order[] = {Option1[0], Option1[1],  Option1[2],  Option1[3], Option2[0],
                        Option2[1], Option2[2],  Text1[0],    Text1[1],   Check1[0],
                        Combo1,     Command1[0], Command1[1], Check1[1]};
    // Each adjacent pair is linked, so 14 widgets need 13 calls.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    Form_Load();
}

frmKonfigPrint::~frmKonfigPrint()
{
    Form_Unload();
}

// extra is the largest amount by which any caption's size hint passes its container's right edge;
// it starts at 0, so captions that fit change nothing. For example, an option at x 0 with a
// 260-pixel hint in a 250-pixel panel gives extra 10. The window, frames, panels, text boxes and
// combo then grow by 10 pixels, and the buttons move 10 pixels right.
void frmKonfigPrint::fitCaptions()
{
    // The design's sizes suit a small system font; with a larger one the window grows
    // wider so that every caption is read whole.
    int extra = 0;
    auto need = [&extra](QWidget* w, int right) {
        extra = std::max(extra, w->x() + w->sizeHint().width() - right);
    };
    for (QRadioButton* o : Option1)
        need(o, Picture1[0]->width());
    for (QRadioButton* o : Option2)
        need(o, Picture1[1]->width());
    need(Check1[0], Picture1[2]->width());
    // The table-of-contents box must end 120 twips before the window's right edge.
    need(Check1[1], width() - px(120));
    // How far the combo must move right so the decimals label and a 60-twip gap fit before it; 0
    // when they already fit.
    const int labelGap = std::max(0, Label1[2]->sizeHint().width() + px(60) - Combo1->x());
    auto widen = [](QWidget* w, int by) { w->resize(w->width() + by, w->height()); };
    auto shift = [](QWidget* w, int by) { w->move(w->x() + by, w->y()); };
    setFixedSize(width() + extra, height());
    for (int i = 0; i < 3; ++i) {
        widen(Frame1[i], extra);
        widen(Picture1[i], extra);
    }
    for (QRadioButton* o : Option1)
        o->resize(Picture1[0]->width(), o->height());
    for (QRadioButton* o : Option2)
        o->resize(Picture1[1]->width(), o->height());
    for (QLineEdit* t : Text1)
        widen(t, extra);
    Check1[0]->resize(Picture1[2]->width() - Check1[0]->x(), Check1[0]->height());
    Check1[1]->resize(width() - 2 * px(120), Check1[1]->height());
    Label1[2]->resize(Combo1->x() + labelGap - px(60), Label1[2]->height());
    shift(Combo1, labelGap);
    // The combo moves right by labelGap but grows by extra minus labelGap, so its right edge moves
    // by extra, like the panel's.
    widen(Combo1, extra - labelGap);
    for (QPushButton* b : Command1)
        shift(b, extra);
    // Kept so paintEvent's etched line spans the widened window.
    m_extraWidth = extra;
}

// Each step runs in its own try block. A RunError becomes one line built from resource 10823 with
// its number and description, and the remaining steps still run. All the lines appear together in
// one critical message box.
void frmKonfigPrint::Form_Load()
{
    QStringList errors;
    auto step = [&errors](const std::function<void()>& f) {
        try {
            f();
        } catch (const RunError& e) {
            errors << LoadResStringEx(
                10823, {{QStringLiteral("%1"), e.number}, {QStringLiteral("%2"), e.description}});
        }
    };
    // Place: "left;top" in twips.
    step([this] {
        // The {1800, 1800} place is used when the stored text cannot be restored.
        m_place.restoreText(this,
                            SettingsStore::read(PriceList::Section, QStringLiteral("WindowData"),
                                                QStringLiteral("1800;1800")),
                            {1800, 1800});
    });
    // The stored choices.
    step([this] {
        Text1[0]->setText(
            SettingsStore::read(PriceList::Section, QStringLiteral("PageHeader"), {}));
    });
    step([this] {
        Text1[1]->setText(
            SettingsStore::read(PriceList::Section, QStringLiteral("PageFooter"), {}));
    });
    step([this] {
        // Any nonzero number ticks the box; Check1_Click then enables or greys the footer to
        // match.
        Check1[0]->setChecked(storedNumber(QStringLiteral("UseFirmsData"), QStringLiteral("1")) !=
                              0);
        Check1_Click(0);
    });
    step([this] {
        Check1[1]->setChecked(storedNumber(QStringLiteral("TOCVisible"), QStringLiteral("1")) != 0);
    });
    // An index outside the group throws 340 before any option changes, so the constructor's
    // default stays checked.
    auto select = [](QRadioButton* const* options, int count, int index) {
        if (index < 0 || index >= count)
            throw RunError{340,
                           QStringLiteral("Control array element '%1' doesn't exist").arg(index)};
        options[index]->setChecked(true);
    };
    step([&] {
        select(Option1, 4, storedNumber(QStringLiteral("OptionRangeIndex"), QStringLiteral("0")));
    });
    step([&] {
        select(Option2, 3, storedNumber(QStringLiteral("OptionStateIndex"), QStringLiteral("0")));
    });
    // The price decimals.
    Combo1->addItem(S(10818), 0);
    Combo1->addItem(S(10819), 1);
    Combo1->addItem(S(10820), 2);
    step([this] {
        const int index = storedNumber(QStringLiteral("PriceRoundUp"), QStringLiteral("0"));
        // For example, a stored 3 with three items throws 380, and the combo keeps index 0, which
        // it took when its first item was added.
        if (index < 0 || index >= Combo1->count())
            throw RunError{380, QStringLiteral("Invalid property value")};
        Combo1->setCurrentIndex(index);
    });
    if (!errors.isEmpty())
        msgBox(errors.join(QStringLiteral("\r\n")), MsgIcon::Critical);
}

// Guarded so the place is written once, whether done() or the destructor comes first; a minimized
// window leaves the stored place unchanged.
void frmKonfigPrint::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (!isMinimized()) {
        SettingsStore::write(PriceList::Section, QStringLiteral("WindowData"),
                             m_place.saveText(this));
        SettingsStore::sync();
    }
}

void frmKonfigPrint::done(int result)
{
    QDialog::done(result);
    // Called after the dialog closes, so the place is saved on close, not only when the dialog is
    // deleted.
    Form_Unload();
}

// Only the firm-data box (index 0) matters. When ticked, the firm data replaces the footer, so the
// footer box is disabled and its label takes the disabled button-text colour.
void frmKonfigPrint::Check1_Click(int index)
{
    if (index == 1)
        return;
    const bool ticked = Check1[0]->isChecked();
    Text1[1]->setEnabled(!ticked);
    QPalette pal = Label1[1]->palette();
    pal.setColor(
        QPalette::WindowText,
        palette().color(ticked ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText));
    Label1[1]->setPalette(pal);
}

// Index 1 cancels. Index 0 stores every choice, syncs the settings and prints; the dialog stays
// open for another print.
void frmKonfigPrint::Command1_Click(int index)
{
    if (index == 1) {
        reject();
        return;
    }
    // The choices, stored in their order.
    PriceList::Options o;
    o.PageHeader = Text1[0]->text();
    o.PageFooter = Text1[1]->text();
    o.UseFirmsData = Check1[0]->isChecked();
    o.TOCVisible = Check1[1]->isChecked();
    // No current item (-1) is stored as 0.
    o.PriceRoundUp = std::max(0, Combo1->currentIndex());
    for (int i = 0; i < 4; ++i)
        if (Option1[i]->isChecked()) {
            o.OptionRangeIndex = i;
            break;
        }
    for (int i = 0; i < 3; ++i)
        if (Option2[i]->isChecked()) {
            o.OptionStateIndex = i;
            break;
        }
    o.save();
    SettingsStore::sync();
    // Print; the dialog stays open.
    QString ErrText;
    // Only real failures reach this box: the no-data case is reported inside showPriceList and
    // leaves ErrText empty.
    if (!DoPrintDataReport(ErrText) && !ErrText.isEmpty())
        msgBox(ErrText, MsgIcon::Exclamation);
}

// Starts from the options just stored, which supply the range and stock indices. The visible
// choices are applied again, and the catalogue's group and manufacturer IDs are added; those IDs
// are never stored.
bool frmKonfigPrint::DoPrintDataReport(QString& ErrText)
{
    ErrText.clear();
    PriceList::Options o = PriceList::Options::load();
    o.PageHeader = Text1[0]->text();
    o.PageFooter = Text1[1]->text();
    o.UseFirmsData = Check1[0]->isChecked();
    o.TOCVisible = Check1[1]->isChecked();
    // Here the decimals come from the item data, and -1 is used when no item is current.
    o.PriceRoundUp = Combo1->currentData().isValid() ? Combo1->currentData().toInt() : -1;
    o.IDGrupe = IDGrupe;
    o.IDProizvodjaca = IDProizvodjaca;
    showPriceList(this, o, Progress, ErrText);
    return ErrText.isEmpty();
}

void frmKonfigPrint::DrawEtchedLine(int X, int Y, int Width)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(px(X), px(Y), px(X + Width), px(Y));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(px(X + Width + 5), px(Y + 20), px(X - 5), px(Y + 20));
}

void frmKonfigPrint::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The line under the frames spans the design width plus the width fitCaptions added, converted
    // back to twips.
    DrawEtchedLine(120, 5640, 5400 + Twips::fromPixels(m_extraWidth));
}

// A text box that gains focus selects all its text. The selection is deferred by a zero timer so
// that it runs after the box has finished handling the focus and any click that placed the cursor.
bool frmKonfigPrint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        for (QLineEdit* t : Text1)
            if (watched == t)
                QTimer::singleShot(0, t, [t] { t->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

// Uses the stored options but forces the first range and stock option, then shows the preview
// without opening the dialog; any error text goes to a message box.
void ShowPriceListReport(QWidget* parent, const Report::Progress& progress)
{
    PriceList::Options o = PriceList::Options::load();
    o.OptionRangeIndex = 0;
    o.OptionStateIndex = 0;
    QString ErrText;
    showPriceList(parent, o, progress, ErrText);
    if (!ErrText.isEmpty())
        msgBox(ErrText, MsgIcon::Exclamation);
}
