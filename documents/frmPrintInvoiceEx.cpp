/*
 * Runs the dialog that sets up and prints an invoice or a pro-forma invoice. Form_Load fills the
 * controls from the settings store, the document counter and the customer in m_source, running
 * each step through step so that one failure does not stop the rest. Each box's Tag property holds
 * its default, which Text1_Change compares against and the reset link restores. Printing saves the
 * settings, reads the boxes into an InvoiceDocument, reads the service and its rows, takes the
 * next document number and hands the document to the previewer. m_openType 0 gives the pro-forma
 * document with its four terms.
 */
#include "documents/frmPrintInvoiceEx.h"

#include "data/Database.h"
#include "documents/core/DocumentNumber.h"
#include "documents/core/FooterText.h"
#include "documents/core/InvoiceReport.h"
#include "documents/core/InvoiceService.h"
#include "money/ShownPrice.h"
#include "printing/ReportPreview.h"
#include "shell/core/Clock.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/EditAids.h"
#include "widgets/HelpKey.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("frmPrintInvoiceEx");
// The name of the dynamic property in which each box keeps its default text.
const char* const kTag = "Tag";

/// An error of one step of the set-up or of a command, as the error reports show it.
struct StepError
{
    int number = 0;
    QString description;
    // Every step error carries this source into the message that reports it.
    QString source = QStringLiteral("Dorvanel");
};

/// Runs one step; a failure is kept in last and the next step runs.
template <typename F> void step(std::optional<StepError>& last, F&& work)
{
    // A StepError passes as thrown. A DbException keeps its number and description. Any other
    // std::exception becomes number 5 with its what() text. A later failure overwrites an earlier
    // one, so only the last is reported.
    try {
        work();
    } catch (const StepError& e) {
        last = e;
    } catch (const DbException& e) {
        last = StepError{e.number(), e.description()};
    } catch (const std::exception& e) {
        last = StepError{5, QString::fromUtf8(e.what())};
    }
}

QString text(int id)
{
    return LoadResStringEx(id);
}

QString tag(const QWidget* w)
{
    return w->property(kTag).toString();
}

/// A whole number of a setting, or the error the set-up reports.
int wholeNumber(const QString& key, const QString& defaultValue)
{
    bool ok = false;
    // A missing key falls back to defaultValue. Example: " 2 " reads 2, while "abc" or "1.5"
    // throws Type mismatch.
    const int v = SettingsStore::read(Section, key, defaultValue).trimmed().toInt(&ok);
    if (!ok)
        throw StepError{13, QStringLiteral("Type mismatch")};
    return v;
}

/// A list position from a setting; out of the list, the list keeps no selection.
void restorePosition(QComboBox* combo, const QString& key, const QString& defaultValue)
{
    const int v = wholeNumber(key, defaultValue);
    // A position outside the list clears the selection and then throws, so the error is reported
    // while the list shows nothing.
    if (v < 0 || v >= combo->count()) {
        combo->setCurrentIndex(-1);
        throw StepError{380, QStringLiteral("Invalid property value")};
    }
    combo->setCurrentIndex(v);
}

// The settings keys of the term, note, stamp and footer boxes Text2(1) to Text2(12),
// and of check boxes 1 to 8.
const QStringList& textKeys()
{
    static const QStringList k{
        QStringLiteral("txtNacinPlacanja1"), QStringLiteral("txtNacinPlacanja2"),
        QStringLiteral("txtRokPlacanja1"),   QStringLiteral("txtRokPlacanja2"),
        QStringLiteral("txtRokIsporuke1"),   QStringLiteral("txtRokIsporuke2"),
        QStringLiteral("txtIsporuka1"),      QStringLiteral("txtIsporuka2"),
        QStringLiteral("txtNapomena1"),      QStringLiteral("txtNapomena2"),
        QStringLiteral("txtPecatPotpis"),    QStringLiteral("txtFooter")};
    return k;
}

const QStringList& checkKeys()
{
    static const QStringList k{
        QStringLiteral("ChkNacinPlacanja"), QStringLiteral("ChkRokPlacanja"),
        QStringLiteral("ChkRokIsporuke"),   QStringLiteral("ChkIsporuka"),
        QStringLiteral("ChkNapomena"),      QStringLiteral("ChkPecatPotpis"),
        QStringLiteral("ChkFooter"),        QStringLiteral("ChkFooterFromSett")};
    return k;
}

const QStringList& fiscalKeys()
{
    static const QStringList k{QStringLiteral("frmSettMatBr"),  QStringLiteral("frmSettRegBr"),
                               QStringLiteral("frmSettSifDel"), QStringLiteral("frmSettPIB"),
                               QStringLiteral("frmSettPDV"),    QStringLiteral("frmSettRnBr")};
    return k;
}

/// The built-in text of Text2(index), 1 to 12.
QString builtInText(int index)
{
    static const int ids[] = {57140, 57141, 57142, 57143, 57144, 57145,
                              57146, 57147, 57148, 0,     57150, 0};
    // index must be 1 to 12. The entries for Text2(10) and Text2(12) are 0, so their default text
    // is empty.
    const int id = ids[index - 1];
    return id ? text(id) : QString();
}

/// The document engine's preview, from which the person prints or writes a PDF.
bool enginePreview(QWidget* owner, const InvoiceDocument& d, const QList<InvoiceRow>& rows)
{
    // ReportPreview::keepAlive() is passed as the layout's progress. The function returns true
    // whatever the preview does.
    const Report::Layout layout = InvoiceReport::layOut(d, rows, ReportPreview::keepAlive());
    const QString title =
        (d.DokumentTip != 0 ? QStringLiteral("Racun ") : QStringLiteral("Predracun ")) +
        d.DokumentBroj;
    ReportPreview::Display(owner, layout, false, title);
    return true;
}

frmPrintInvoiceEx::Previewer& previewer()
{
    // The previewer is a function-static, shared by every dialog, so setPreviewer changes it for
    // all of them.
    static frmPrintInvoiceEx::Previewer p = enginePreview;
    return p;
}

/// A percentage typed in a box, read as a Single.
float percent(const QString& shown)
{
    double v = 0;
    // Text that does not parse and a number no Single holds both raise Type mismatch.
    const std::optional<float> f =
        Formats::parseNumber(shown, v) ? Money::asSingle(v) : std::nullopt;
    if (!f)
        throw StepError{13, QStringLiteral("Type mismatch")};
    return *f;
}

} // namespace

frmPrintInvoiceEx::frmPrintInvoiceEx(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPrintInvoiceEx"));
    // No topic of its own in the help file: F1 opens its contents.
    HelpKey::install(this, HelpKey::Contents);
    buildControls();
}

frmPrintInvoiceEx::~frmPrintInvoiceEx()
{
    // Only a dialog that was loaded and not yet unloaded is unloaded here, so its settings are
    // written once.
    if (m_loaded && !m_unloaded)
        Form_Unload();
}

void frmPrintInvoiceEx::setPreviewer(Previewer p)
{
    // An empty previewer puts the engine preview back rather than leaving none.
    previewer() = p ? std::move(p) : Previewer(enginePreview);
}

void frmPrintInvoiceEx::buildControls()
{
    setWindowTitle(text(57100));
    auto* top = new QVBoxLayout(this);

    TabStrip1 = new QTabBar;
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->addTab(text(57102));
    TabStrip1->setTabData(0, QStringLiteral("opste"));
    TabStrip1->setTabToolTip(0, text(57103));
    TabStrip1->addTab(text(57104));
    TabStrip1->setTabData(1, QStringLiteral("dodatno"));
    TabStrip1->setTabToolTip(1, text(57105));
    top->addWidget(TabStrip1);
    m_pages = new QStackedWidget;
    top->addWidget(m_pages);

    // The array indexes match the settings keys and handlers. Text1 0 to 5 hold the firm's fiscal
    // data and 6 to 10 the customer. Text2 0 holds the other costs, 1 to 8 the four terms, 9 and
    // 10 the note, 11 the stamp and 12 the footer. Check1 follows the same order, with 0 for the
    // total in words.
    for (int i = 0; i < 5; ++i) {
        Frame1[i] = new QGroupBox;
        Frame1[i]->setObjectName(QStringLiteral("Frame1_%1").arg(i));
    }
    for (int i = 0; i < 11; ++i) {
        Text1[i] = new QLineEdit;
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        // The label texts are consecutive resource strings, one for each box.
        Label1[i] = new QLabel(text(57118 + i));
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setBuddy(Text1[i]);
        EditAids::selectAllOnFocus(Text1[i]);
        // Every edit of a Text1 box re-runs Text1_Change, which recolours its label and updates
        // the warning on the second tab.
        connect(Text1[i], &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
    }
    for (int i = 0; i < 13; ++i) {
        Text2[i] = new QLineEdit;
        Text2[i]->setObjectName(QStringLiteral("Text2_%1").arg(i));
        EditAids::selectAllOnFocus(Text2[i]);
    }
    // Other costs take typed digits only; Delete, Backspace and the other keys that type
    // no character do their work.
    EditAids::amountBox(Text2[0], false);
    // The event filter resets Text2[0] to "0" when it loses focus holding text outside 0 to 100 or
    // text that does not parse.
    Text2[0]->installEventFilter(this);
    for (int i = 0; i < 9; ++i) {
        Check1[i] = new QCheckBox;
        Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        connect(Check1[i], &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
    }
    Check1[0]->setText(text(57112));
    Check1[8]->setText(text(57115));
    for (int i = 0; i < 3; ++i) {
        Combo1[i] = new QComboBox;
        Combo1[i]->setObjectName(QStringLiteral("Combo1_%1").arg(i));
        connect(Combo1[i], &QComboBox::currentIndexChanged, this, [this, i] { Combo1_Click(i); });
    }
    // Command1[2] starts empty; Form_Load sets it to the last document number.
    const int commandTexts[] = {57129, 57131, 0};
    for (int i = 0; i < 3; ++i) {
        Command1[i] = new QPushButton(commandTexts[i] ? text(commandTexts[i]) : QString());
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setAutoDefault(false);
        Command1[i]->setCursor(Qt::PointingHandCursor);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Command1[0]->setToolTip(text(57130));
    Command1[2]->setToolTip(text(57108));
    Command1[2]->setMinimumWidth(70);
    for (int i = 0; i < 4; ++i) {
        Label3[i] = new QLabel;
        Label3[i]->setObjectName(QStringLiteral("Label3_%1").arg(i));
    }
    Label3[0]->setText(text(57107));
    Label3[1]->setText(text(57109));
    // The request to set the number may take two lines rather than squeeze the button.
    Label3[1]->setWordWrap(true);
    Label3[2]->setText(text(57111));
    Label3[3]->setText(text(57110));
    DTPicker1 = new QDateEdit;
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setCalendarPopup(true);
    DTPicker1->setDisplayFormat(Formats::dateFormat());

    // Tab 1: the document, the terms and the rest.
    Picture1[0] = new QWidget;
    auto* page0 = new QVBoxLayout(Picture1[0]);
    Frame1[2]->setTitle(text(57106));
    auto* doc = new QGridLayout(Frame1[2]);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(Label3[0]);
    numberRow->addWidget(Command1[2]);
    numberRow->addWidget(Combo1[0]);
    numberRow->addWidget(Combo1[1]);
    numberRow->addWidget(Label3[1], 1);
    numberRow->addWidget(DTPicker1);
    doc->addLayout(numberRow, 0, 0, 1, 4);
    doc->addWidget(Label3[3], 1, 0);
    doc->addWidget(Combo1[2], 1, 1);
    doc->addWidget(Label3[2], 2, 0);
    doc->addWidget(Text2[0], 2, 1);
    doc->addWidget(Check1[0], 2, 3, Qt::AlignRight);
    Text2[0]->setMaximumWidth(80);
    page0->addWidget(Frame1[2]);

    Frame1[3]->setTitle(text(57113));
    auto* terms = new QGridLayout(Frame1[3]);
    // Row r pairs Check1[r] with Text2[2r−1] and Text2[2r]. Example: row 4 holds Text2(7) and
    // Text2(8), the same pairing Check1_Click enables.
    for (int row = 1; row <= 4; ++row) {
        terms->addWidget(Check1[row], row, 0);
        terms->addWidget(Text2[2 * row - 1], row, 1);
        terms->addWidget(Text2[2 * row], row, 2);
    }
    terms->setColumnStretch(1, 1);
    terms->setColumnStretch(2, 3);
    page0->addWidget(Frame1[3]);

    Frame1[4]->setTitle(text(57114));
    auto* other = new QGridLayout(Frame1[4]);
    other->addWidget(Check1[5], 0, 0);
    other->addWidget(Text2[9], 0, 1);
    other->addWidget(Text2[10], 0, 2);
    other->addWidget(Check1[6], 1, 0);
    other->addWidget(Text2[11], 1, 1, 1, 2);
    other->addWidget(Check1[7], 2, 0);
    other->addWidget(Text2[12], 2, 1, 1, 2);
    other->addWidget(Check1[8], 3, 1, 1, 2);
    other->setColumnStretch(1, 1);
    other->setColumnStretch(2, 3);
    page0->addWidget(Frame1[4]);
    page0->addStretch(1);

    // Tab 2: the firm's fiscal data and the customer.
    Picture1[1] = new QWidget;
    auto* page1 = new QVBoxLayout(Picture1[1]);
    Frame1[0]->setTitle(text(57116));
    Frame1[1]->setTitle(text(57117));
    auto* firm = new QGridLayout(Frame1[0]);
    auto* customer = new QGridLayout(Frame1[1]);
    // Boxes 0 to 5 go to the firm frame in rows 0 to 5, and boxes 6 to 10 go to the customer frame
    // in rows 0 to 4.
    for (int k = 0; k < 11; ++k) {
        QGridLayout* g = k < 6 ? firm : customer;
        const int row = k < 6 ? k : k - 6;
        g->addWidget(Label1[k], row, 0);
        g->addWidget(Text1[k], row, 1);
    }
    page1->addWidget(Frame1[0]);
    page1->addWidget(Frame1[1]);
    page1->addStretch(1);

    for (int i = 0; i < 2; ++i) {
        Picture1[i]->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        m_pages->addWidget(Picture1[i]);
    }

    Label2 = new QLabel(text(57132));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setStyleSheet(QStringLiteral("color: palette(link);"));
    // Label2 works as a link through the event filter: it is underlined while hovered and calls
    // Label2_Click on a mouse release.
    Label2->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label2, 1);
    buttons->addWidget(Command1[0]);
    buttons->addWidget(Command1[1]);
    top->addLayout(buttons);

    connect(TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });
    // The size is given in twips, the same unit as the stored window place.
    resize(Twips::toPixels(9600), Twips::toPixels(7400));
}

void frmPrintInvoiceEx::Display()
{
    // Load runs Form_Load only the first time, so a dialog shown again keeps its controls as they
    // were left.
    Load();
    Prompter::instance().execDialog(this);
}

void frmPrintInvoiceEx::Load()
{
    if (!m_loaded) {
        m_loaded = true;
        m_unloaded = false;
        Form_Load();
    }
}

void frmPrintInvoiceEx::showPanel(int tab)
{
    // Tabs are numbered 1 and 2, while the stacked pages are 0 and 1.
    m_pages->setCurrentIndex(tab - 1);
}

void frmPrintInvoiceEx::Form_Load()
{
    std::optional<StepError> failed;
    // The place, in twips.
    step(failed, [this] {
        // "WindowData" holds left and top as locale numbers separated by ";". Fewer than two
        // parts, or a part that does not parse, is reported and leaves the place unchanged.
        const QStringList parts =
            SettingsStore::read(Section, QStringLiteral("WindowData"), QStringLiteral("1800;1800"))
                .split(u';');
        if (parts.size() < 2)
            throw StepError{9, QStringLiteral("Subscript out of range")};
        const QLocale locale;
        bool okLeft = false, okTop = false;
        const float left = locale.toFloat(parts.at(0).trimmed(), &okLeft);
        const float top = locale.toFloat(parts.at(1).trimmed(), &okTop);
        if (!okLeft || !okTop)
            throw StepError{13, QStringLiteral("Type mismatch")};
        m_place.restore(this, {left, top});
    });
    step(failed, [this] {
        const int tab = wholeNumber(QStringLiteral("TabIndex"), QStringLiteral("1"));
        // An out-of-range tab shows the panel of the current m_currentTab before the error is
        // reported.
        if (tab < 1 || tab > 2) {
            showPanel(m_currentTab);
            throw StepError{380, QStringLiteral("Invalid property value")};
        }
        m_currentTab = tab;
        TabStrip1->setCurrentIndex(tab - 1);
        showPanel(tab);
    });
    // The number button shows the last number; it comes before the lists, whose
    // positions build the preview from it.
    step(failed, [this] {
        // A failed read shows its message, but the button still takes the outcome's number.
        const DocumentNumber::Outcome o =
            DocumentNumber::get(databasePath(), SettingsStore::databasePassword(), m_openType);
        if (!o.ok())
            msgBox(o.message, o.icon);
        Command1[2]->setText(DocumentNumber::caption(o.number));
    });
    step(failed, [this] {
        // A firm customer's tags hold the firm name and its id number. A person's tags hold the
        // surname and given name with no id. These tags become the boxes' texts in a later step.
        if (m_source.customerIsFirm) {
            Text1[6]->setProperty(kTag, m_source.firmName);
            Text1[9]->setProperty(kTag, m_source.pidNo);
        } else {
            Text1[6]->setProperty(kTag, m_source.surname + u' ' + m_source.givenName);
            Text1[9]->setProperty(kTag, QString());
        }
        Text1[7]->setProperty(kTag, m_source.street);
        Text1[8]->setProperty(kTag, m_source.city + QStringLiteral(", ") + m_source.zip);
        Text1[10]->setProperty(kTag, QString());
    });
    step(failed, [this] {
        // The blocker keeps the list from signalling while it is filled and cleared.
        const QSignalBlocker quiet(Combo1[2]);
        for (int i = 0; i < 3; ++i)
            Combo1[2]->addItem(text(57133 + i), i);
        Combo1[2]->setCurrentIndex(-1);
    });
    step(failed, [this] {
        // The default "2" selects the third rounding position, the same one the reset link
        // selects.
        restorePosition(Combo1[2], QStringLiteral("PriceRoundUp"), QStringLiteral("2"));
    });
    step(failed, [this] {
        const QSignalBlocker quiet0(Combo1[0]);
        const QSignalBlocker quiet1(Combo1[1]);
        // Both number lists are filled with their positions as data and left unselected while
        // signals are blocked. The positions restored next fire Combo1_Click, which builds the
        // number preview from the button text set above.
        const QStringList delimiters = DocumentNumber::delimiterItems();
        for (int i = 0; i < delimiters.size(); ++i)
            Combo1[0]->addItem(delimiters.at(i), i);
        const QStringList suffixes = DocumentNumber::suffixItems();
        for (int i = 0; i < suffixes.size(); ++i)
            Combo1[1]->addItem(suffixes.at(i), i);
        Combo1[0]->setCurrentIndex(-1);
        Combo1[1]->setCurrentIndex(-1);
    });
    step(failed, [this] {
        restorePosition(Combo1[0], QStringLiteral("NumberDelimiter"), QStringLiteral("0"));
    });
    step(failed, [this] {
        restorePosition(Combo1[1], QStringLiteral("NumberSuffix"), QStringLiteral("0"));
    });
    step(failed, [this] { DTPicker1->setDate(Clock::today()); });
    step(failed, [this] {
        // The other-costs default "0" is used when no setting is stored and by the reset link.
        Text2[0]->setProperty(kTag, QStringLiteral("0"));
        Text2[0]->setText(
            SettingsStore::read(Section, QStringLiteral("OstaliTrosak"), tag(Text2[0])));
    });
    step(failed, [this] {
        Check1[0]->setChecked(wholeNumber(QStringLiteral("Slovima"), QStringLiteral("0")) != 0);
    });
    // Boxes 1 to 6 go through setChecked, so their enabling rule runs even when the state does not
    // change.
    for (int i = 1; i <= 6; ++i)
        step(failed, [this, i] {
            setChecked(i, wholeNumber(checkKeys().at(i - 1), QStringLiteral("1")) != 0);
        });
    step(failed, [this] {
        // Check1[8] is set before Check1[7]. Case 7 then sees the final state of 8 and has the
        // last word on whether the footer box is enabled.
        Check1[8]->setChecked(wholeNumber(checkKeys().at(7), QStringLiteral("1")) != 0);
    });
    step(failed,
         [this] { setChecked(7, wholeNumber(checkKeys().at(6), QStringLiteral("1")) != 0); });
    step(failed, [this] {
        // With openType 1, Check1_Click returns early for the terms, so they stay disabled
        // whatever their boxes hold.
        if (m_openType == 1) {
            // The four terms are printed on pro-forma invoices only.
            for (int i = 1; i <= 4; ++i)
                Check1[i]->setEnabled(false);
            for (int i = 1; i <= 8; ++i)
                Text2[i]->setEnabled(false);
            setWindowTitle(text(57100));
        } else {
            setWindowTitle(text(57101));
        }
    });
    step(failed, [this] {
        // The tags are set first, so any text with no stored setting falls back to its tag's
        // built-in text.
        for (int i = 1; i <= 12; ++i)
            Text2[i]->setProperty(kTag, builtInText(i));
        for (int i = 1; i <= 12; ++i) {
            Text2[i]->setText(SettingsStore::read(Section, textKeys().at(i - 1), tag(Text2[i])));
            // Moving the cursor to 0 shows the start of a long text.
            Text2[i]->setCursorPosition(0);
        }
    });
    step(failed, [this] {
        // The tags take ReadFirmData without the dialog's section and the texts take it with the
        // section. Text1_Change then flags any box whose text differs from its tag.
        for (int k = 0; k < 6; ++k)
            Text1[k]->setProperty(kTag, ReadFirmData(fiscalKeys().at(k)));
    });
    step(failed, [this] {
        for (int k = 0; k < 6; ++k) {
            Text1[k]->setText(ReadFirmData(fiscalKeys().at(k), Section));
            Text1_Change(k);
        }
    });
    step(failed, [this] {
        // Customer boxes 6 to 9 take their tags as text, so they start unflagged. Box 10 takes its
        // stored text, and Text1_Change never flags it.
        for (int k = 6; k <= 9; ++k) {
            Text1[k]->setText(tag(Text1[k]));
            Text1_Change(k);
        }
        Text1[10]->setText(SettingsStore::read(Section, QStringLiteral("frmSettKupacOstalo")));
        Text1_Change(10);
    });
    // One message reports the last failure with its number, description and source.
    if (failed)
        msgBox(LoadResStringEx(57160, {{QStringLiteral("|1"), failed->number},
                                       {QStringLiteral("|2"), failed->description},
                                       {QStringLiteral("|3"), failed->source},
                                       {QStringLiteral("|4"), QString()},
                                       {QStringLiteral("|5"), 0},
                                       {QStringLiteral("|6"), 0}}),
               MsgIcon::Critical);
}

void frmPrintInvoiceEx::setChecked(int index, bool on)
{
    // The enabling rule runs once either way.
    if (Check1[index]->isChecked() != on)
        Check1[index]->setChecked(on);
    else
        Check1_Click(index);
}

void frmPrintInvoiceEx::Check1_Click(int index)
{
    const auto set = [this](int i) { return Check1[i]->isChecked(); };
    switch (index) {
    case 1:
    case 2:
    case 3:
    case 4:
        // For openType 1 the term boxes stay as Form_Load disabled them.
        if (m_openType == 1)
            return;
        // Example: index 3 enables or disables Text2(5) and Text2(6).
        Text2[2 * index - 1]->setEnabled(set(index));
        Text2[2 * index]->setEnabled(set(index));
        break;
    case 5:
        Text2[9]->setEnabled(set(5));
        Text2[10]->setEnabled(set(5));
        break;
    case 6:
        Text2[11]->setEnabled(set(6));
        break;
    case 7:
        // The footer box is editable only while the footer is printed and not taken from the
        // settings. The settings option is offered only while the footer is on.
        Text2[12]->setEnabled(set(7) && !set(8));
        Check1[8]->setEnabled(set(7));
        break;
    case 8:
        Text2[12]->setEnabled(!set(8));
        break;
    default:
        break;
    }
}

void frmPrintInvoiceEx::Combo1_Click(int index)
{
    // Only the delimiter and suffix lists change the number preview.
    if (index != 0 && index != 1)
        return;
    // The preview is built from the button's number, the delimiter shown, the suffix position and
    // today's date.
    Label3[1]->setText(DocumentNumber::previewText(Command1[2]->text(), Combo1[0]->currentText(),
                                                   Combo1[1]->currentIndex(), Clock::today()));
}

void frmPrintInvoiceEx::Text1_Change(int index)
{
    // Text1(10) is never compared with its tag.
    if (index < 0 || index > 9)
        return;
    // A box that differs from its tag gets a red label and its "changed" property set.
    const bool differs = Text1[index]->text() != tag(Text1[index]);
    QPalette p = Label1[index]->palette();
    p.setColor(QPalette::WindowText,
               differs ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
    Label1[index]->setPalette(p);
    Label1[index]->setProperty("changed", differs);
    bool any = differs;
    // The loop stops at the first of boxes 0 to 9 that differs. The second tab then carries a
    // warning icon and the data "dodatno:warning".
    for (int k = 0; k <= 9 && !any; ++k)
        any = Text1[k]->text() != tag(Text1[k]);
    TabStrip1->setTabIcon(1, any ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    TabStrip1->setTabData(1, any ? QStringLiteral("dodatno:warning") : QStringLiteral("dodatno"));
}

void frmPrintInvoiceEx::TabStrip1_Click()
{
    const int selected = TabStrip1->currentIndex() + 1;
    // Choosing the tab already shown does nothing.
    if (selected == m_currentTab)
        return;
    showPanel(selected);
    m_currentTab = selected;
}

void frmPrintInvoiceEx::Label2_Click()
{
    // The link resets only the tab being shown. The second tab restores all eleven data boxes to
    // their tags. The first restores the lists, the other costs, the in-words box, the texts and
    // the check boxes to their defaults.
    if (m_currentTab == 2) {
        for (int k = 0; k <= 10; ++k)
            Text1[k]->setText(tag(Text1[k]));
    } else if (m_currentTab == 1) {
        Combo1[0]->setCurrentIndex(0);
        Combo1[1]->setCurrentIndex(0);
        Combo1[2]->setCurrentIndex(2);
        Text2[0]->setText(tag(Text2[0]));
        Check1[0]->setChecked(false);
        for (int i = 1; i <= 12; ++i)
            Text2[i]->setText(tag(Text2[i]));
        for (int i = 1; i <= 6; ++i)
            setChecked(i, true);
        // As in Form_Load, box 8 is set before box 7, so the footer rule ends in the same state.
        Check1[8]->setChecked(true);
        setChecked(7, true);
    }
}

QString frmPrintInvoiceEx::GetFooterText() const
{
    // The footer text depends on whether the footer is printed, whether it comes from the
    // settings, and on the footer box.
    return FooterText::text(Check1[7]->isChecked(), Check1[8]->isChecked(), Text2[12]->text());
}

void frmPrintInvoiceEx::Command1_Click(int index)
{
    switch (index) {
    case 0:
        print();
        break;
    case 1:
        // Cancel hides the dialog and ends it as Rejected, the same as the close box.
        hide();
        done(QDialog::Rejected);
        break;
    case 2:
        setNumber();
        break;
    default:
        break;
    }
}

namespace {

/// The command buttons' report of a failed step.
void commandError(const StepError& e, int line)
{
    // The line placeholder is the stage PrepareDocument had reached when the step failed.
    msgBox(LoadResStringEx(57161, {{QStringLiteral("|1"), e.number},
                                   {QStringLiteral("|2"), e.description},
                                   {QStringLiteral("|3"), line},
                                   {QStringLiteral("|4"), e.source},
                                   {QStringLiteral("|5"), QString()},
                                   {QStringLiteral("|6"), 0},
                                   {QStringLiteral("|7"), 0}}),
           MsgIcon::Critical);
}

} // namespace

void frmPrintInvoiceEx::setNumber()
{
    const QString entry = Prompter::instance().input(text(57007), text(57008), QStringLiteral("0"));
    qint32 value = 0;
    // An empty entry stops without a word, and an invalid one shows a warning.
    switch (DocumentNumber::parseEntry(entry, value)) {
    case DocumentNumber::Entry::Empty:
        return;
    case DocumentNumber::Entry::Invalid:
        msgBox(text(57009), MsgIcon::Exclamation);
        return;
    case DocumentNumber::Entry::Valid:
        break;
    }
    const DocumentNumber::Outcome o =
        DocumentNumber::set(databasePath(), SettingsStore::databasePassword(), m_openType, value);
    // A refused change shows its message and reads the stored counter again, so the button shows
    // what is stored.
    if (!o.ok()) {
        msgBox(o.message, o.icon);
        showStoredNumber();
        return;
    }
    Command1[2]->setText(DocumentNumber::caption(o.number));
    // Combo1_Click(0) rebuilds the number preview from the new button text.
    Combo1_Click(0);
}

void frmPrintInvoiceEx::showStoredNumber()
{
    // A change refused or failed left the counter as it was: the button shows it read
    // again, and asks for a number only when the counter is not known.
    const DocumentNumber::Outcome stored =
        DocumentNumber::get(databasePath(), SettingsStore::databasePassword(), m_openType);
    Command1[2]->setText(DocumentNumber::caption(stored.number));
    Combo1_Click(0);
}

bool frmPrintInvoiceEx::saveSettings()
{
    for (int k = 0; k < 6; ++k) {
        // The fiscal boxes are written first. The first refused box switches to the second tab,
        // takes the focus and shows why, and nothing after it is saved.
        if (!WriteFirmData(fiscalKeys().at(k), Text1[k]->text(), Section)) {
            TabStrip1->setCurrentIndex(1);
            Text1[k]->setFocus();
            msgBox(FirmDataRefusal(Text1[k]->text().trimmed()), MsgIcon::Exclamation);
            return false;
        }
    }
    const auto write = [](const QString& key, const QString& value) {
        SettingsStore::write(Section, key, value);
    };
    write(QStringLiteral("frmSettKupacOstalo"), Text1[10]->text());
    // Positions are stored as list indexes, and a list with no selection stores -1.
    write(QStringLiteral("PriceRoundUp"), QString::number(Combo1[2]->currentIndex()));
    write(QStringLiteral("NumberDelimiter"), QString::number(Combo1[0]->currentIndex()));
    write(QStringLiteral("NumberSuffix"), QString::number(Combo1[1]->currentIndex()));
    write(QStringLiteral("OstaliTrosak"), Text2[0]->text());
    write(QStringLiteral("Slovima"),
          Check1[0]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (int i = 1; i <= 8; ++i)
        write(checkKeys().at(i - 1),
              Check1[i]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (int i = 1; i <= 12; ++i)
        write(textKeys().at(i - 1), Text2[i]->text());
    return true;
}

void frmPrintInvoiceEx::print()
{
    InvoiceDocument d;
    QList<InvoiceRow> rows;
    // PrepareDocument(true) takes a document number. m_document keeps the last document prepared.
    if (!PrepareDocument(true, d, rows))
        return;
    m_document = d;
    if (previewer())
        previewer()(this, d, rows);
}

bool frmPrintInvoiceEx::PrepareDocument(bool takeNumber, InvoiceDocument& d,
                                        QList<InvoiceRow>& rows)
{
    // Settings are saved before anything is read, so a print that fails later still keeps what was
    // typed.
    if (!saveSettings())
        return false;
    // Every field and the rows are read first: a print that stops on one of them has
    // used up no number.
    std::optional<StepError> failed;
    // line marks the stage reached, for the error report: 1 the boxes, 4 the other costs, 5 the
    // options, 6 the database, 2 the service's percentages and 7 the refusal check.
    int line = 0;
    step(failed, [&] {
        line = 1;
        d.FirmaMatBr = Text1[0]->text();
        d.FirmaRegBr = Text1[1]->text();
        d.FirmaSifraDel = Text1[2]->text();
        d.FirmaPIB = Text1[3]->text();
        d.FirmaPDV = Text1[4]->text();
        d.FirmaRacunBr = Text1[5]->text();
        d.KupacNaziv = Text1[6]->text();
        d.KupacAdresa = Text1[7]->text();
        d.KupacGrad = Text1[8]->text();
        d.KupacPIB = Text1[9]->text();
        d.KupacOstalo = Text1[10]->text();
        // DokumentTip is 0 only for openType 0. The preview titles that document "Predracun" and
        // any other "Racun".
        d.DokumentTip = m_openType != 0 ? 1 : 0;
        d.DokumentDatum = DTPicker1->date();
        line = 4;
        // No other costs typed are none.
        d.CalcRest = Text2[0]->text().trimmed().isEmpty() ? 0.0f : percent(Text2[0]->text());
        line = 5;
        d.CeneDinarske = CeneDinarske;
        d.SlovimaTotal = Check1[0]->isChecked();
        d.OptFooter = GetFooterText();
        const bool proForma = m_openType == 0;
        // A term prints only when it is allowed and checked; otherwise both its caption and value
        // are empty. The four terms are allowed only on the pro-forma document, and the note
        // always.
        const auto pair = [&](int check, QString& caption, QString& value, bool allowed) {
            const bool on = allowed && Check1[check]->isChecked();
            caption = on ? Text2[2 * check - 1]->text() : QString();
            value = on ? Text2[2 * check]->text() : QString();
        };
        pair(4, d.OptIsporuka, d.OptIsporuka2, proForma);
        pair(1, d.OptNacinPlacanja, d.OptNacinPlacanja2, proForma);
        pair(5, d.OptNapomena, d.OptNapomena2, true);
        d.OptPecatSpor = Check1[6]->isChecked() ? Text2[11]->text() : QString();
        pair(3, d.OptRokIsporuke, d.OptRokIsporuke2, proForma);
        pair(2, d.OptRokPlacanja, d.OptRokPlacanja2, proForma);
        d.PriceRoundUp = Combo1[2]->currentIndex();
    });
    if (failed) {
        commandError(*failed, line);
        return false;
    }
    // A negative service id stops the print before the database is opened.
    if (m_source.serviceId < 0) {
        msgBox(text(57162), MsgIcon::Exclamation);
        return false;
    }
    QString refused;
    step(failed, [&] {
        line = 6;
        Prompter::instance().setWaitCursor(true);
        // Restore turns the wait cursor off on every exit from the lambda, including a throw.
        struct Restore
        {
            ~Restore() { Prompter::instance().setWaitCursor(false); }
        } restore;
        Database db = Database::open(databasePath(), SettingsStore::databasePassword());
        // The service as stored now, its percentages and its rows read as one: another
        // workstation may have changed it since the services list was read.
        ReadTransaction read(db);
        const InvoiceQuery::ServiceRates stored =
            InvoiceQuery::serviceRates(db, m_source.serviceId);
        // A service that is no longer stored becomes a refusal message, not an error.
        if (!stored.found) {
            refused = LoadResStringEx(1083);
            return;
        }
        line = 2;
        // A stored percentage that is not a number fails at stage 2.
        if (!stored.numbers)
            throw StepError{13, QStringLiteral("Type mismatch")};
        d.CalcPDV = stored.vat;
        d.CalcRabat = stored.discount;
        line = 6;
        // Rate and tax as their texts show them (8,5 is 8.5, not the Single's neighbour).
        rows = InvoiceQuery::rows(db, m_source.serviceId,
                                  Money::shownFactor(CeneDinarske, KursKupovni), d.CalcPDV,
                                  InvoiceReport::decimals(d.PriceRoundUp));
        line = 7;
        // A non-empty refusal stops the print below, before a number is taken.
        refused = InvoiceQuery::refusal(db, m_source.serviceId, rows, m_openType);
    });
    if (failed) {
        commandError(*failed, line);
        return false;
    }
    if (!refused.isEmpty()) {
        msgBox(refused, MsgIcon::Exclamation);
        return false;
    }

    if (takeNumber) {
        // The number is taken before the preview and stays taken, printed or not.
        const DocumentNumber::Outcome number =
            DocumentNumber::set(databasePath(), SettingsStore::databasePassword(), m_openType, -1);
        // A failure to take a number shows its message with an added line and reads the stored
        // counter again for the button.
        if (!number.ok()) {
            msgBox(number.message + QStringLiteral("\r\n\r\n") + text(57010), number.icon);
            showStoredNumber();
            return false;
        }
        Command1[2]->setText(DocumentNumber::caption(number.number));
        Combo1_Click(0);
        // The document number is read back from the preview label, which Combo1_Click has just
        // rebuilt from the new number.
        d.DokumentBroj = DocumentNumber::numberTextOfPreview(Label3[1]->text());
    } else {
        bool ok = false;
        // Without taking a number, the document gets the button's number plus one, with the
        // current delimiter, suffix and date. Example: "41" gives 42. A button text that is not a
        // non-negative whole number stops the print with a message.
        const qint64 last = Command1[2]->text().toLongLong(&ok);
        if (!ok || last < 0) {
            msgBox(text(57010), MsgIcon::Exclamation);
            return false;
        }
        d.DokumentBroj =
            DocumentNumber::numberText(QString::number(last + 1), Combo1[0]->currentText(),
                                       Combo1[1]->currentIndex(), Clock::today());
    }
    return true;
}

bool frmPrintInvoiceEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text2[0]) {
        if (event->type() == QEvent::FocusOut) {
            double v = 0;
            // Example: leaving the box holding "150" or "abc" resets it to "0".
            if (!Formats::parseNumber(Text2[0]->text(), v) || v < 0 || v > 100)
                Text2[0]->setText(QStringLiteral("0"));
        }
    } else if (watched == Label2) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            QFont f = Label2->font();
            f.setUnderline(event->type() == QEvent::Enter);
            Label2->setFont(f);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            Label2_Click();
            // The release is consumed once the link has been handled.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmPrintInvoiceEx::closeEvent(QCloseEvent* event)
{
    // The close box only hides the dialog; the caller unloads it.
    event->ignore();
    // Hiding and ending the dialog as Rejected matches the Cancel button.
    hide();
    done(QDialog::Rejected);
}

void frmPrintInvoiceEx::Form_Unload()
{
    // The flag is set first, so the destructor does not unload a second time.
    m_unloaded = true;
    // The tab is stored 1-based, as Form_Load reads it.
    SettingsStore::write(Section, QStringLiteral("TabIndex"),
                         QString::number(TabStrip1->currentIndex() + 1));
    // A minimized window stores no place, so the previous place is kept.
    if (!isMinimized()) {
        SettingsStore::write(Section, QStringLiteral("WindowData"), m_place.saveSingles(this));
    }
}
