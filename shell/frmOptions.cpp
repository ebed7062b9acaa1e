/*
 * The options dialog: a general page of switches and three numeric fields (days, tax, exchange
 * rate), and a firm page of thirteen text fields. The constructor only builds widgets and layouts.
 * Display runs Form_Load on the first call, which fills in captions, stored values and help
 * contexts, and then shows the dialog modally through the Prompter. A numeric field is checked
 * when the focus leaves it (focusChanged), when its page is hidden (tabChanged) and again on OK,
 * which writes the settings and firm data. The flags m_loaded, m_unloaded, m_checking and
 * m_numberInFocus tie these handlers together, and Form_Unload saves the window position once,
 * from closeEvent or the destructor.
 */
#include "shell/frmOptions.h"

#include "shell/core/OptionsChecks.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/EditAids.h"
#include "widgets/HelpKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <functional>

namespace {

const QString kSettings = QStringLiteral("Settings");
/// The dialog's chapter of the help file: its Help button's, and F1's on a control
/// without a number.
constexpr int kHelpTopic = 7011;
// Name of a dynamic property that holds each widget's extra value: the web address on the bank
// button, and the default that complain() offers for each numeric field.
const char* const kTag = "Tag";

/// The bank's page with the exchange-rate list.
const QString kDefaultExchangeRatePage = QStringLiteral(
    "https://www.nbs.rs/sr_RS/finansijsko_trziste/medjubankarsko-devizno-trziste/kursna-lista/");

/// Runs one step of a sequence that goes on whatever fails.
template <typename F> void tryStep(F&& work)
{
    // Only std::exception is caught; any other thrown type still leaves the caller.
    try {
        work();
    } catch (const std::exception&) {
        // Skipped: the window opens with what could be set.
    }
}

QString text(int id)
{
    return LoadResStringEx(id);
}

/// A tab page that draws something of its owner's over its background.
class PaintedPage : public QWidget
{
public:
    // The decoration is drawn after the base paint, so it lies over the background. An empty
    // function leaves a plain page.
    explicit PaintedPage(std::function<void(QWidget*)> decorate) : m_decorate(std::move(decorate))
    {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (m_decorate)
            m_decorate(this);
    }

private:
    std::function<void(QWidget*)> m_decorate;
};

} // namespace

// The order matches Text2 and firmLabels index for index. Entries 0 to 6 sit in the general group
// and 7 to 12 in the fiscal group. The list is built once and shared.
const QStringList& frmOptions::firmKeys()
{
    static const QStringList keys{
        QStringLiteral("frmSettAdresa"), QStringLiteral("frmSettGrad"),
        QStringLiteral("frmSettZip"),    QStringLiteral("frmSettTel"),
        QStringLiteral("frmSettFax"),    QStringLiteral("frmSettEmail"),
        QStringLiteral("frmSettWWW"),    QStringLiteral("frmSettMatBr"),
        QStringLiteral("frmSettRegBr"),  QStringLiteral("frmSettSifDel"),
        QStringLiteral("frmSettPIB"),    QStringLiteral("frmSettPDV"),
        QStringLiteral("frmSettRnBr"),
    };
    return keys;
}

QString frmOptions::exchangeRatePage()
{
    const QString stored =
        SettingsStore::read(kSettings, QStringLiteral("ExchangeRatePage"), kDefaultExchangeRatePage)
            .trimmed();
    // Only a web address goes to the browser; anything else could start a program.
    const QUrl url(stored, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return stored;
    return kDefaultExchangeRatePage;
}

frmOptions::frmOptions(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    HelpKey::install(this, kHelpTopic);

    SSTab1 = new QTabWidget;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // Painting the separators goes through tryStep, so a failure during paint only drops the
    // lines.
    Picture1[0] =
        new PaintedPage([this](QWidget* page) { tryStep([&] { drawSeparators(page); }); });
    Picture1[1] = new QWidget;
    for (int i = 0; i < 2; ++i) {
        Picture1[i]->setObjectName(QStringLiteral("Picture1_%1").arg(i));
    }
    SSTab1->addTab(Picture1[0], QStringLiteral("&Opste"));
    SSTab1->addTab(Picture1[1], QStringLiteral("&Firma"));

    for (int i = 0; i < 7; ++i) {
        Check1[i] = new QCheckBox;
        Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
    }
    for (int i = 0; i < 3; ++i) {
        Text1[i] = new QLineEdit;
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Label1[i] = new QLabel;
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        // Mouse presses on the labels are caught in eventFilter to focus their fields.
        Label1[i]->installEventFilter(this);
        EditAids::selectAllOnFocus(Text1[i]);
    }
    for (int i = 0; i < 5; ++i) {
        Command1[i] = new QPushButton;
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // With auto-default off on every button and default on OK, Enter triggers OK whichever
        // button has the focus.
        Command1[i]->setAutoDefault(false);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Command1[0]->setDefault(true);

    // The numeric fields: days and tax take two digits, the rate a decimal number.
    // The labels' access keys lead into their fields.
    Label1[0]->setBuddy(Text1[0]);
    // Label1[1] is the unit text after the days field and gets no buddy, so the tax label is
    // Label1[2] and leads to Text1[1].
    Label1[2]->setBuddy(Text1[1]);
    // Two characters limit days and tax to at most 99, which keeps the qint16 casts in
    // Command1_Click in range.
    Text1[0]->setMaxLength(2);
    Text1[1]->setMaxLength(2);
    EditAids::amountBox(Text1[0], false);
    EditAids::amountBox(Text1[1], false);
    EditAids::amountBox(Text1[2], true);
    // The width of three zeros plus 12 pixels leaves room for two digits and the frame.
    const int smallField = fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12;
    Text1[0]->setFixedWidth(smallField);
    Text1[1]->setFixedWidth(smallField);
    for (int i = 0; i < 3; ++i)
        connect(Text1[i], &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });

    Check1[2]->setText(QStringLiteral("&Cene prikazi u Dinarima"));
    Check1[3]->setText(QStringLiteral("A&utomatski koriguj uneti tekst (velika i mala slova)"));
    Check1[4]->setText(QStringLiteral("Pitaj pre &brisanja stavki u bilo kojoj listi"));
    Check1[5]->setText(QStringLiteral("Pri p&okretanju programa prikazi Tip of Day"));
    Check1[6]->setText(QStringLiteral("&Menjaj Tip of Day po slucajnom redosledu"));
    // Enabled only through Check1_5_Click, which Form_Load calls once the stored mark is set.
    Check1[6]->setEnabled(false);
    connect(Check1[5], &QCheckBox::toggled, this, [this] { Check1_5_Click(); });
    Command1[3]->setText(QStringLiteral("&NBS -->"));
    Command1[4]->setText(QStringLiteral("Jedinice Mere..."));

    // General page.
    auto* general = new QVBoxLayout(Picture1[0]);
    general->setSpacing(10);
    general->addWidget(Check1[0]);
    auto* daysRow = new QHBoxLayout;
    daysRow->setSpacing(7);
    daysRow->addWidget(Label1[0]);
    daysRow->addWidget(Text1[0]);
    daysRow->addWidget(Label1[1]);
    daysRow->addStretch(1);
    general->addLayout(daysRow);
    general->addWidget(Check1[1]);
    auto* taxRow = new QHBoxLayout;
    taxRow->setSpacing(7);
    taxRow->addWidget(Label1[2]);
    taxRow->addWidget(Text1[1]);
    taxRow->addStretch(1);
    general->addLayout(taxRow);

    Frame3 = new QGroupBox(QStringLiteral("&Kupovni kurs EUR:"));
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* rateLayout = new QGridLayout(Frame3);
    rateLayout->addWidget(Text1[2], 0, 0);
    rateLayout->addWidget(Command1[3], 0, 1);
    rateLayout->addWidget(Check1[2], 1, 0, 1, 2);
    rateLayout->setColumnStretch(0, 1);
    general->addWidget(Frame3);
    general->addWidget(Check1[3]);
    general->addWidget(Check1[4]);
    general->addWidget(Check1[5]);
    auto* randomRow = new QHBoxLayout;
    randomRow->addSpacing(20);
    randomRow->addWidget(Check1[6]);
    general->addLayout(randomRow);
    general->addWidget(Command1[4]);
    general->addStretch(1);

    // Firm page.
    static const char* const firmLabels[13] = {
        "Adresa:",    "Grad:",      "Post. broj:", "Telefon:", "Fax:", "E-mail:",    "Sajt:",
        "Mat. broj:", "Reg. broj:", "Sifra del.:", "PIB:",     "PDV:", "Racun br.:",
    };
    auto* firm = new QHBoxLayout(Picture1[1]);
    Frame2[1] = new QGroupBox(QStringLiteral("Opsti podaci:"));
    Frame2[2] = new QGroupBox(QStringLiteral("Fiskalni podaci:"));
    auto* grid1 = new QGridLayout(Frame2[1]);
    auto* grid2 = new QGridLayout(Frame2[2]);
    // Fields 0 to 6 fill rows 0 to 6 of the general group, and the rest go to the fiscal group at
    // i - 7. For example, i = 9 lands in grid2, row 2.
    for (int i = 0; i < 13; ++i) {
        Label2[i] = new QLabel(QString::fromLatin1(firmLabels[i]));
        Label2[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        Text2[i] = new QLineEdit;
        Text2[i]->setObjectName(QStringLiteral("Text2_%1").arg(i));
        Text2[i]->setMinimumWidth(200);
        Label2[i]->setBuddy(Text2[i]);
        EditAids::selectAllOnFocus(Text2[i]);
        QGridLayout* grid = i < 7 ? grid1 : grid2;
        const int row = i < 7 ? i : i - 7;
        grid->addWidget(Label2[i], row, 0);
        grid->addWidget(Text2[i], row, 1);
    }
    // Each stretch row sits just below the last used row, so the fields stay at the top of their
    // groups.
    grid1->setRowStretch(7, 1);
    grid2->setRowStretch(6, 1);
    Frame2[1]->setObjectName(QStringLiteral("Frame2_1"));
    Frame2[2]->setObjectName(QStringLiteral("Frame2_2"));
    firm->addWidget(Frame2[1]);
    firm->addWidget(Frame2[2]);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1[2]);
    buttons->addStretch(1);
    buttons->addWidget(Command1[1]);
    buttons->addWidget(Command1[0]);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order: the general page, the firm fields, OK, Cancel, Help; units last.
    QList<QWidget*> order{Check1[0], Text1[0],  Check1[1], Text1[1],  Text1[2], Command1[3],
                          Check1[2], Check1[3], Check1[4], Check1[5], Check1[6]};
    for (QLineEdit* t : Text2)
        order << t;
    order << Command1[0] << Command1[1] << Command1[2] << Command1[4];
    // Each pair chains one widget to the next, so the list above is the full Tab sequence.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The signal is application-wide; focusChanged ignores moves while a check runs, before
    // loading and while hidden.
    connect(qApp, &QApplication::focusChanged, this, &frmOptions::focusChanged);
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmOptions::tabChanged);
}

// Form_Unload guards itself with m_unloaded, so this call does nothing if a close already ran it.
frmOptions::~frmOptions()
{
    if (m_loaded)
        Form_Unload();
}

void frmOptions::Display()
{
    if (!m_loaded) {
        m_loaded = true;
        m_unloaded = false;
        // m_loaded is never cleared in this file, so later calls skip Form_Load and reopen with
        // the widgets' current contents.
        Form_Load();
    }
    Prompter::instance().execDialog(this);
}

// Each group runs in its own tryStep, and each firm field in its own step, so one failing read
// leaves the rest filled.
void frmOptions::Form_Load()
{
    tryStep([this] {
        setWindowTitle(text(450));
        Command1[0]->setText(text(451));
        Command1[1]->setText(text(452));
        Command1[2]->setText(text(453));
        Check1[0]->setText(text(454));
        Check1[1]->setText(text(457));
        Label1[0]->setText(text(455));
        Label1[1]->setText(text(456));
        Label1[2]->setText(text(458));
    });
    tryStep([this] {
        // The address checked by exchangeRatePage is kept here and opened by button 3 in
        // Command1_Click.
        Command1[3]->setProperty(kTag, exchangeRatePage());
        Command1[3]->setToolTip(
            QStringLiteral("Sajt Narodne Banke Srbije, stranica sa kursnom listom na zeljeni dan"));
    });
    tryStep([this] {
        Check1[0]->setChecked(m_alwaysCreateBackupDB);
        Check1[1]->setChecked(m_showFilterStatistics);
        Text1[0]->setText(QString::number(m_dueDateDiff));
        // setText emits textChanged only when the text differs. This explicit call sets OK's state
        // even when the text is unchanged.
        Text1_Change(0);
        Text1[1]->setText(QString::number(m_defaultGST));
        Text1_Change(1);
        Check1[2]->setChecked(CeneDinarske);
        Check1[3]->setChecked(MakeProperCase);
        Check1[4]->setChecked(AskBeforeDelete);
        Text1[2]->setText(SettingsStore::singleText(KursKupovni));
        Text1_Change(2);
        Check1[5]->setChecked(ShowTipsAtStartup);
        Check1[6]->setChecked(ShowTipsAtRandom);
        // toggled fires only on a change, so the random box's enabling is synced by hand.
        Check1_5_Click();
    });
    const QStringList& keys = firmKeys();
    for (int i = 0; i < 13; ++i)
        tryStep([this, i, &keys] { Text2[i]->setText(ReadFirmData(keys[i])); });
    tryStep([this] {
        HelpKey::setContext(Command1[0], 451);
        HelpKey::setContext(Command1[1], 452);
        HelpKey::setContext(Command1[2], 453);
        HelpKey::setContext(Check1[0], 454);
        HelpKey::setContext(Text1[0], 455);
        HelpKey::setContext(Check1[1], 456);
        HelpKey::setContext(Text1[1], 457);
        // The default each numeric field's check offers.
        Text1[0]->setProperty(kTag, QStringLiteral("0"));
        Text1[1]->setProperty(kTag, QStringLiteral("18"));
        Text1[2]->setProperty(kTag, QStringLiteral("81"));
    });
    tryStep([this] { SSTab1->setCurrentIndex(0); });
    tryStep([this] { restorePosition(); });
}

// Runs at most once: from closeEvent when a close is accepted, or from the destructor.
void frmOptions::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    tryStep([this] { savePosition(); });
    tryStep([] { Prompter::instance().closeHelp(); });
}

void frmOptions::restorePosition()
{
    const QString stored = SettingsStore::read(kSettings, QStringLiteral("OptionsPosition"),
                                               QStringLiteral("500;500"));
    // "500;500" applies only when no position was ever stored.
    m_place.restoreSingles(this, stored);
}

void frmOptions::savePosition()
{
    SettingsStore::write(kSettings, QStringLiteral("OptionsPosition"), m_place.saveSingles(this));
}

void frmOptions::Check1_5_Click()
{
    // The random box keeps its own mark while it is disabled.
    Check1[6]->setEnabled(Check1[5]->isChecked());
}

// Only the field just edited is judged, so OK's state follows the most recently changed field.
void frmOptions::Text1_Change(int index)
{
    Command1[0]->setEnabled(OptionsChecks::acceptable(index, Text1[index]->text()));
}

QString frmOptions::fieldComplaint(int index) const
{
    return OptionsChecks::complaint(index, Text1[index]->text());
}

// m_checking blocks focusChanged and tabChanged while the page switch, setFocus and the message
// box move the focus. Answering Yes puts the field's kTag default in. Either way the field ends
// focused with its text selected.
void frmOptions::complain(int index, const QString& complaint)
{
    m_checking = true;
    SSTab1->setCurrentIndex(0);
    Text1[index]->setFocus(Qt::OtherFocusReason);
    const MsgResult answer =
        msgBox(complaint + QStringLiteral("\r\nZelite li da bude upisana podrazumevana vrednost?"),
               MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes);
    if (answer == MsgResult::Yes)
        Text1[index]->setText(Text1[index]->property(kTag).toString());
    Text1[index]->setFocus(Qt::OtherFocusReason);
    Text1[index]->selectAll();
    m_checking = false;
}

// old tells which field is being left, and the loop also records which numeric field now has the
// focus, for tabChanged.
void frmOptions::focusChanged(QWidget* old, QWidget* now)
{
    if (m_checking || !m_loaded || !isVisible())
        return;
    int index = -1;
    for (int i = 0; i < 3; ++i) {
        if (old == Text1[i])
            index = i;
        if (now == Text1[i])
            m_numberInFocus = i;
    }
    // Only a move to another control of this dialog checks the field; Cancel works
    // whatever the field holds. A field hidden with its page is checked by the page
    // change (tabChanged), which comes after this.
    if (index < 0 || !now || now->window() != this || now == Command1[1] || !old->isVisible())
        return;
    // The check happens here, so the page change that may follow must not repeat it.
    m_numberInFocus = -1;
    const QString complaint = fieldComplaint(index);
    if (complaint.isEmpty())
        return;
    complain(index, complaint);
    // The click that moved the focus must not act: release the pressed control.
    if (auto* button = qobject_cast<QAbstractButton*>(now))
        QMetaObject::invokeMethod(
            button, [button] { button->setDown(false); }, Qt::QueuedConnection);
}

// Switching back to page 0 hides nothing, so no check runs. The tracked field is cleared in every
// case.
void frmOptions::tabChanged(int page)
{
    // Going to another page hides the field that had the focus: check it as leaving
    // it would.
    const int index = m_numberInFocus;
    m_numberInFocus = -1;
    if (m_checking || !m_loaded || page == 0 || index < 0)
        return;
    const QString complaint = fieldComplaint(index);
    if (!complaint.isEmpty())
        complain(index, complaint);
}

// A function-local static shared by every frmOptions. It stays empty until setUnitsEditor runs,
// and while empty the units button does nothing.
std::function<void(QWidget*)>& frmOptions::unitsEditor()
{
    static std::function<void(QWidget*)> open;
    return open;
}

void frmOptions::setUnitsEditor(std::function<void(QWidget* owner)> open)
{
    unitsEditor() = std::move(open);
}

// Indexes: 0 OK, 1 Cancel, 2 Help, 3 open the rate page, 4 units editor.
void frmOptions::Command1_Click(int index)
{
    switch (index) {
    case 0: {
        // A number that is not one (or a rate of 0 and below) is refused as on leaving
        // the field; a blank field takes its fall-back below.
        for (int i = 0; i < 3; ++i) {
            if (Text1[i]->text().trimmed().isEmpty())
                continue;
            const QString complaint = fieldComplaint(i);
            if (!complaint.isEmpty()) {
                complain(i, complaint);
                return;
            }
        }
        // Firm data that cannot be stored is refused before anything is written.
        for (int i = 0; i < 13; ++i) {
            // Firm text is checked trimmed but written below as typed.
            const QString refusal = FirmDataRefusal(Text2[i]->text().trimmed());
            if (!refusal.isEmpty()) {
                SSTab1->setCurrentIndex(1);
                Text2[i]->setFocus(Qt::OtherFocusReason);
                msgBox(refusal, MsgIcon::Exclamation);
                return;
            }
        }

        // Any state other than Unchecked counts as set.
        CeneDinarske = Check1[2]->checkState() != Qt::Unchecked;
        MakeProperCase = Check1[3]->checkState() != Qt::Unchecked;
        AskBeforeDelete = Check1[4]->checkState() != Qt::Unchecked;
        ShowTipsAtRandom = Check1[6]->checkState() != Qt::Unchecked;
        ShowTipsAtStartup = Check1[5]->checkState() != Qt::Unchecked;
        SettingsStore::writeBool(kSettings, QStringLiteral("CeneDinarske"), CeneDinarske);
        SettingsStore::writeBool(kSettings, QStringLiteral("AskBeforeDelete"), AskBeforeDelete);
        SettingsStore::writeBool(kSettings, QStringLiteral("MakeProperCase"), MakeProperCase);
        SettingsStore::writeBool(kSettings, QStringLiteral("ShowTipsAtStartup"), ShowTipsAtStartup);
        SettingsStore::writeBool(kSettings, QStringLiteral("ShowTipsAtRandom"), ShowTipsAtRandom);

        const QStringList& keys = firmKeys();
        for (int i = 0; i < 13; ++i)
            WriteFirmData(keys[i], Text2[i]->text());

        m_alwaysCreateBackupDB = Check1[0]->checkState() != Qt::Unchecked;
        m_showFilterStatistics = Check1[1]->checkState() != Qt::Unchecked;
        const QString days = Text1[0]->text().trimmed();
        // A blank field stores 0; for example, "07" gives 7. Non-blank text has already passed
        // fieldComplaint.
        m_dueDateDiff = days.isEmpty() ? 0 : qint16(days.toInt());
        const QString tax = Text1[1]->text().trimmed();
        m_defaultGST = tax.isEmpty() ? 0 : qint16(tax.toInt());
        const QString rate = Text1[2]->text().trimmed();
        // A blank rate stores 82. Otherwise the current locale parses it, so in a locale with a
        // decimal comma, "117,5" gives 117.5.
        KursKupovni = rate.isEmpty() ? 82.0f : QLocale().toFloat(rate);
        SettingsStore::write(kSettings, QStringLiteral("KursKupovni"),
                             SettingsStore::singleText(KursKupovni));

        // Cleared before accept so callers can tell OK from Cancel.
        m_cancelled = false;
        Prompter::instance().closeHelp();
        QDialog::accept();
        break;
    }
    case 1:
        reject();
        break;
    case 2:
        // FindHelpFile may ask the user to locate the file, and help opens only when it is found.
        if (FindHelpFile())
            Prompter::instance().showHelp(HelpFilePath, HelpCommand::Context, kHelpTopic);
        break;
    case 3:
        // ShellOpen reports its own failures, so the result is not used here.
        ShellOpen(this, Command1[3]->property(kTag).toString());
        break;
    case 4:
        if (unitsEditor())
            unitsEditor()(this);
        break;
    default:
        break;
    }
}

void frmOptions::reject()
{
    // Cancel and Escape both arrive here, marking the dialog cancelled and closing any open help.
    m_cancelled = true;
    Prompter::instance().closeHelp();
    QDialog::reject();
}

// Form_Unload runs only if the close went through; otherwise the destructor does it later.
void frmOptions::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted() && m_loaded)
        Form_Unload();
}

// A press on the days label or its unit text focuses the days field, and a press on the tax label
// focuses the tax field. The event still goes on to the base filter.
bool frmOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Label1[0] || watched == Label1[1])
            Text1[0]->setFocus(Qt::MouseFocusReason);
        else if (watched == Label1[2])
            Text1[1]->setFocus(Qt::MouseFocusReason);
    }
    return QDialog::eventFilter(watched, event);
}

// Each line lies midway between a pair of widgets and spans the rate group's width. For example,
// an upper bottom at 40 and a lower top at 60 give y = 50.
void frmOptions::drawSeparators(QWidget* page)
{
    const auto topOf = [page](QWidget* w) { return w->mapTo(page, QPoint(0, 0)).y(); };
    const auto bottomOf = [&](QWidget* w) { return topOf(w) + w->height(); };
    const int X = Frame3->x();
    const int W = Frame3->width();
    const QList<QPair<QWidget*, QWidget*>> pairs{
        {Check1[0], Text1[0]}, {Check1[1], Text1[1]}, {Text1[1], Frame3}, {Check1[4], Check1[5]}};
    for (const auto& [upper, lower] : pairs)
        Draw3DLine(page, X, (bottomOf(upper) + topOf(lower)) / 2, W);
}

// A dark line with a light line one pixel below it gives an etched look. The second line covers
// the same span drawn right to left.
void frmOptions::Draw3DLine(QWidget* page, int X, int Y, int W)
{
    QPainter painter(page);
    painter.setPen(page->palette().color(QPalette::Dark));
    painter.drawLine(X, Y, X + W, Y);
    painter.setPen(page->palette().color(QPalette::Light));
    painter.drawLine(X + W, Y + 1, X, Y + 1);
}
