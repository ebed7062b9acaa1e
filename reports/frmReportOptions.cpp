/*
 * A modal dialog of sixteen check boxes that edits the ReportOptions held in m_options, box i
 * standing for option BoxOptions[i]. Boxes 0, 7 and 14 are heads whose state enables or disables
 * the boxes under them. Display shows the dialog: it loads the texts and position once, copies the
 * options into the boxes and runs the dialog. OK copies every box back into m_options; Cancel, Esc
 * and the close box leave them as they were and set m_cancelled. The window position is read from
 * settings on load and written back when the dialog is destroyed.
 */
#include "reports/frmReportOptions.h"

#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/HelpKey.h"

#include <QCheckBox>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

namespace {

const QString Section = QStringLiteral("Settings");
const QString PositionKey = QStringLiteral("ReportOptionsPosition");
/// The dialog's chapter of the help file: its Help button's, and F1's on a control
/// without a number.
constexpr int HelpTopic = 7010;

// The boxes in order, and the option each stands for.
const char* const BoxOptions[16] = {
    "IncludeVamoris",         "ShowOnlySelectedClient", "PrintBirthDetails",
    "PrintPIDCardDetails",    "PrintAddressDetails",    "PrintContactDetails",
    "PrintClientComments",    "IncludeComputers",       "ShowOnlySelectedComputer",
    "PrintMemoryDetails",     "PrintStorageDetails",    "PrintPheriperalDetails",
    "PrintOSDetails",         "PrintComputerComments",  "IncludeServices",
    "ShowOnlySelectedService"};

// Heads sit flush left and start checked; every other box is indented under the head before it.
bool isHead(int i)
{
    return i == 0 || i == 7 || i == 14;
}

// Swallows any exception, so a failing step stops neither the steps after it nor the destructor.
template <typename F> void tryStep(F f)
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace

// The dialog's own defaults (before the properties are set) differ from the main
// window's: the three heads and most detail boxes on, a few off.
frmReportOptions::frmReportOptions(QWidget* owner) : QDialog(owner)
{
    // Ordered as BoxOptions: head 7, IncludeComputers, starts off while heads 0 and 14 start on.
    const bool defaults[16] = {true, true, false, false, true, true,  false, false,
                               true, true, true,  true,  true, false, true,  true};
    for (int i = 0; i < 16; ++i)
        *m_options.option(optionOfBox(i)) = defaults[i];
    setObjectName(QStringLiteral("frmReportOptions"));
    setModal(true);
    HelpKey::install(this, HelpTopic);
    const int left = 12, indent = 32, rowHeight = 22;
    int y = 12;
    // Traced: box 6 lands at y 144, box 7 at 176 after the 10-pixel gap, and y ends at 384.
    for (int i = 0; i < 16; ++i) {
        if (i == 7 || i == 14)
            y += 10; // room for the separator line
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("Check1_%1").arg(i));
        box->move(isHead(i) ? left : indent, y);
        box->resize(320, rowHeight - 2);
        // Set before the connect below, so no click rule runs; all boxes start enabled.
        box->setChecked(isHead(i));
        connect(box, &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
        Check1[i] = box;
        y += rowHeight;
    }
    y += 14;
    const int buttonWidth = 90, width = 360;
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        b->resize(buttonWidth, 26);
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1[i] = b;
    }
    // With width 360: Help at x 12, Cancel at 258, OK at 160, 8 pixels left of Cancel.
    Command1[2]->move(left, y);
    Command1[1]->move(width - left - buttonWidth, y);
    Command1[0]->move(width - left - 2 * buttonWidth - 8, y);
    Command1[0]->setDefault(true);
    for (QCheckBox* b : Check1)
        setTabOrder(b, b); // creation order is the tab order
    // Buttons at y 398 give a height of 436.
    setFixedSize(width, y + 26 + 12);
}

frmReportOptions::~frmReportOptions()
{
    // Only after Form_Load, so a dialog never shown writes no position over the stored one.
    if (m_loaded) {
        tryStep([this] { savePosition(); });
        tryStep([] { Prompter::instance().closeHelp(); });
    }
}

QString frmReportOptions::optionOfBox(int i)
{
    // An index outside 0 to 15 gives an empty name.
    return i >= 0 && i < 16 ? QString::fromLatin1(BoxOptions[i]) : QString();
}

void frmReportOptions::Form_Load()
{
    m_loaded = true;
    tryStep([this] {
        // Text 400 is the title, 401 to 416 the boxes, 417 to 419 the buttons; each control's help
        // context is its text's number.
        setWindowTitle(LoadResStringEx(400));
        for (int i = 0; i < 3; ++i) {
            Command1[i]->setText(LoadResStringEx(417 + i));
            HelpKey::setContext(Command1[i], 417 + i);
        }
        for (int i = 0; i < 16; ++i) {
            Check1[i]->setText(LoadResStringEx(401 + i));
            HelpKey::setContext(Check1[i], 401 + i);
        }
    });
    // A step of its own, so the position is restored even when a text fails to load.
    tryStep([this] { restorePosition(); });
}

void frmReportOptions::Display()
{
    if (!m_loaded)
        Form_Load();
    // m_filling keeps Check1_Click quiet while detail boxes are set; the heads come after, so
    // their rule runs with the final values.
    m_filling = true;
    for (int i = 0; i < 16; ++i)
        if (!isHead(i))
            Check1[i]->setChecked(*m_options.option(optionOfBox(i)));
    m_filling = false;
    for (int head : {0, 7, 14}) {
        const bool value = *m_options.option(optionOfBox(head));
        // setChecked emits toggled only on a change: a head that already matches leaves its boxes'
        // enabled state as it is.
        if (Check1[head]->isChecked() != value)
            Check1[head]->setChecked(value); // runs the click rule
    }
    Prompter::instance().execDialog(this);
}

void frmReportOptions::Check1_Click(int index)
{
    if (m_filling)
        return;
    const bool on = Check1[index]->isChecked();
    switch (index) {
    case 0:
        for (int i = 1; i <= 6; ++i)
            Check1[i]->setEnabled(on);
        break;
    case 7:
        // The range takes in head 14 and box 15, so turning computers off disables the services
        // group too.
        for (int i = 8; i <= 15; ++i)
            Check1[i]->setEnabled(on);
        break;
    case 14:
        Check1[15]->setEnabled(on);
        break;
    default:
        break;
    }
}

void frmReportOptions::Command1_Click(int index)
{
    switch (index) {
    case 0:
        // Disabled boxes are written as well, with whatever check they show.
        for (int i = 0; i < 16; ++i)
            *m_options.option(optionOfBox(i)) = Check1[i]->isChecked();
        m_cancelled = false;
        Prompter::instance().closeHelp();
        QDialog::accept();
        break;
    case 1:
        reject();
        break;
    case 2:
        if (FindHelpFile())
            Prompter::instance().showHelp(HelpFilePath, HelpCommand::Context, HelpTopic);
        break;
    default:
        break;
    }
}

// Cancel, Esc and the close box.
void frmReportOptions::reject()
{
    m_cancelled = true;
    Prompter::instance().closeHelp();
    QDialog::reject();
}

void frmReportOptions::restorePosition()
{
    // "500;500" when nothing is stored.
    const QString stored = SettingsStore::read(Section, PositionKey, QStringLiteral("500;500"));
    m_place.restoreSingles(this, stored);
}

void frmReportOptions::savePosition()
{
    SettingsStore::write(Section, PositionKey, m_place.saveSingles(this));
}

void frmReportOptions::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    const int x = Check1[0]->x();
    const int w = width() - 2 * x;
    auto between = [](const QWidget* a, const QWidget* b) {
        // Midpoint of the gap: box 6 ends at 164 and box 7 starts at 176, giving 170.
        return (a->y() + a->height() + b->y()) / 2;
    };
    DrawEtchedLine(p, x, between(Check1[6], Check1[7]), w);
    DrawEtchedLine(p, x, between(Check1[13], Check1[14]), w);
    DrawEtchedLine(p, x, between(Check1[15], Command1[0]), w);
}

void frmReportOptions::DrawEtchedLine(QPainter& p, int x, int y, int w)
{
    // A dark line with a light one a pixel below draws the etched groove.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, y, x + w, y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + w, y + 1, x, y + 1);
}
