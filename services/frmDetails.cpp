/*
 * Builds and runs the service details dialog. The constructor places the captions, date boxes,
 * amount boxes, description, type list and buttons at twip positions, then widens the layout for
 * long amounts and captions. Display fills the boxes from the text properties, or with a new
 * service's defaults, and runs the dialog modally, while edits to the amount boxes recompute the
 * read-only total. OK hands every box to DetailsValidation, copies the written values back into
 * the properties and records which amounts changed. The price-list link opens the parts list,
 * which can replace the price with its total.
 */
#include "services/frmDetails.h"

#include "money/Amount.h"
#include "requisition/frmInvoiceEx.h"
#include "services/core/DetailsValidation.h"
#include "services/core/ServiceMoney.h"
#include "services/core/ServiceRules.h"
#include "shell/core/Clock.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DateBox.h"
#include "widgets/EditAids.h"
#include "widgets/HelpKey.h"
#include "widgets/WhatsThis.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kPositionKey = QStringLiteral("DetailsPosition");
constexpr int kCommentsMax = 255;

int px(int twips)
{
    return Twips::toPixels(twips);
}

QIcon arrowPicture(int id)
{
    return QIcon(QStringLiteral(":/pictures/datearrow%1.svg").arg(id));
}

/// The dialog's chapter of the help file: its Help button's, and F1's on a control
/// without a number.
constexpr int kHelpTopic = 7002;

} // namespace

frmDetails::frmDetails(QWidget* owner) : QDialog(owner)
{
    // A dialog never displayed still reports today's date as its start.
    m_started = Formats::date(QDateTime(Clock::today(), QTime(0, 0)));
    setObjectName(QStringLiteral("frmDetails"));
    setWindowTitle(QStringLiteral("Service"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    setFixedSize(px(8175), px(3390));
    // F1 opens the topic of the control's What's This number, or else the dialog's.
    HelpKey::install(this, kHelpTopic);
    // The layout is fixed in twips: the captions are set in the small dialog font
    // it was drawn for, so that they fit their places.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    struct LabelSpec
    {
        int index;
        const char* caption;
        int left;
        int top;
    };
    // index is the Label1 slot and the number in the object name; the rows are in screen order,
    // not index order.
    const LabelSpec labels[] = {
        {0, "Service &started on:", 120, 195},
        {1, "Service &to be finished till:", 120, 555},
        {2, "Service &finished on:", 120, 915},
        {5, "&Price:", 4440, 195},
        {7, "P&aid:", 4440, 555},
        {6, "&Discount:", 6240, 195},
        {8, "&GST:", 6240, 555},
        {3, "<--- For payment", 6840, 915},
        {9, "Ser&vice type:", 120, 1440},
        {4, "Servi&ce description:", 4080, 1440},
    };
    for (const LabelSpec& l : labels) {
        auto* label = new QLabel(QString::fromUtf8(l.caption), this);
        label->setObjectName(QStringLiteral("Label1_%1").arg(l.index));
        label->move(px(l.left), px(l.top) - 1);
        label->adjustSize();
        // The dialog filters each caption's events so that a click on a caption focuses its box.
        label->installEventFilter(this);
        Label1[l.index] = label;
    }
    QFont bold = Label1[0]->font();
    bold.setBold(true);
    Label1[0]->setFont(bold);
    Label1[0]->adjustSize();

    struct BoxSpec
    {
        int index;
        int left, top, width, height;
        int help;
    };
    // Each row: the Text1 slot, then left, top, width and height in twips, then the What's This
    // number.
    const BoxSpec boxes[] = {{0, 2040, 120, 1815, 315, 301}, {1, 2040, 480, 1815, 315, 302},
                             {2, 2040, 840, 1815, 315, 303}, {5, 5040, 120, 975, 315, 307},
                             {7, 5040, 480, 975, 315, 308},  {6, 7080, 120, 975, 315, 309},
                             {8, 7080, 480, 975, 315, 310},  {3, 5040, 840, 1575, 315, 311}};
    for (const BoxSpec& b : boxes) {
        QLineEdit* box = nullptr;
        // Slots 0 to 2 are date boxes, kept in both Dates and Text1 so that Text1 indexes every
        // box alike.
        if (b.index <= 2) {
            Dates[b.index] = new DateBox(this);
            // The boxes show what the service holds (a time of day too) and what the
            // person typed, as it stands, until OK checks it.
            Dates[b.index]->setKeepsText(true);
            box = Dates[b.index];
        } else {
            box = new QLineEdit(this);
        }
        box->setObjectName(QStringLiteral("Text1_%1").arg(b.index));
        box->setGeometry(px(b.left), px(b.top), px(b.width), px(b.height));
        WhatsThis::attach(box, b.help);
        Text1[b.index] = box;
        // The total in slot 3 gets no change handler; only Text1_Change writes it.
        if (b.index != 3) {
            EditAids::selectAllOnFocus(box);
            const int i = b.index;
            connect(box, &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
        }
    }
    // The "for payment" total is a display only.
    Text1[3]->setReadOnly(true);
    Text1[3]->setFocusPolicy(Qt::NoFocus);
    Text1[3]->setAlignment(Qt::AlignRight);
    Text1[3]->setStyleSheet(QStringLiteral("QLineEdit { background: palette(button); }"));
    for (int i = 5; i <= 8; ++i)
        Text1[i]->setAlignment(Qt::AlignRight);
    EditAids::amountBox(Text1[5], true);
    EditAids::amountBox(Text1[7], true);
    EditAids::amountBox(Text1[6], false);
    EditAids::amountBox(Text1[8], false);
    for (int i = 0; i < 3; ++i) {
        // A date box without the named arrow action gets neither the picture nor the click
        // handling.
        QAction* arrow = Dates[i]->findChild<QAction*>(QStringLiteral("calendarArrow"));
        if (arrow) {
            arrow->setIcon(arrowPicture(105));
            connect(arrow, &QAction::triggered, this, [this, i] { arrowClicked(i); });
            // The arrow's own button, not the box the action was added to.
            for (QObject* shown : arrow->associatedObjects())
                if (auto* button = qobject_cast<QWidget*>(shown); button && button != Dates[i])
                    WhatsThis::attach(button, 304 + i);
        }
    }

    Text1_4 = new QPlainTextEdit(this);
    Text1_4->setObjectName(QStringLiteral("Text1_4"));
    Text1_4->setGeometry(px(4080), px(1680), px(3975), px(1065));
    Text1_4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1_4->setTabChangesFocus(true);
    WhatsThis::attach(Text1_4, 312);
    EditAids::selectAllOnFocus(Text1_4);
    connect(Text1_4, &QPlainTextEdit::textChanged, this, [this] {
        // The description holds at most 255 characters.
        const QString t = Text1_4->toPlainText();
        // Example: pasting 300 characters with the cursor at 280 keeps the first 255 and puts the
        // cursor at 255. setPlainText runs this handler again, but the text is then within the
        // limit.
        if (t.size() > kCommentsMax) {
            QTextCursor c = Text1_4->textCursor();
            const int pos = c.position();
            Text1_4->setPlainText(t.left(kCommentsMax));
            c.setPosition(std::min(pos, kCommentsMax));
            Text1_4->setTextCursor(c);
        }
    });

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(px(120), px(1680), px(3735), px(1410));
    WhatsThis::attach(List1, 313);

    // Form_Load sets the currency text that applies.
    Label4 = new QLabel(QStringLiteral("EUR"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->move(px(4440), px(915) - 1);

    Label2 = new QLabel(QStringLiteral("Deselect all items"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(px(120), px(3120));
    WhatsThis::attach(Label2, 316);
    Label3 = new QLabel(QStringLiteral("View price list"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(px(2880), px(3120));
    WhatsThis::attach(Label3, 318);
    for (QLabel* link : {Label2, Label3}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
        // Links start unlit; eventFilter lights them while the mouse is over them.
        setLinkLit(link, false);
    }

    const char* captions[3] = {"OK", "Cancel", "&Help"};
    const int lefts[3] = {6840, 5520, 4080};
    // A 0 leaves the Help button without a What's This number.
    const int helps[3] = {314, 315, 0};
    for (int i = 0; i < 3; ++i) {
        Command1[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setGeometry(px(lefts[i]), px(2880), px(1200), px(375));
        if (helps[i])
            WhatsThis::attach(Command1[i], helps[i]);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    // Cancel and Help are not auto-default, so Enter on them still presses OK.
    Command1[0]->setDefault(true);
    Command1[0]->setAutoDefault(true);
    Command1[1]->setAutoDefault(false);
    Command1[2]->setAutoDefault(false);

    // Access keys of the captions lead to their boxes.
    for (int i = 0; i < 10; ++i) {
        // Label1[3] is the total's caption, and the total takes no focus, so it gets no buddy.
        if (i == 3)
            continue;
        Label1[i]->setBuddy(i == 9   ? static_cast<QWidget*>(List1)
                            : i == 4 ? static_cast<QWidget*>(Text1_4)
                                     : Text1[i]);
    }

    // The amounts are widened first: makeRoomForCaptions records the total's width, its gap and
    // the window width after both widenings, and fitTotal returns to those values.
    makeRoomForAmounts();
    makeRoomForCaptions();

    // Tab order as the window sets it.
    QWidget* order[] = {Text1[0], Text1[1], Text1[2], Text1[5],    Text1[7],    Text1[6],
                        Text1[8], List1,    Text1_4,  Command1[0], Command1[1], Command1[2]};
    // Each pair links one widget to the next, giving the order listed.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

namespace {

/// The width a line edit needs to show text whole: the text, the frame, and the line
/// edit's own margin each side.
int widthToShow(const QLineEdit* box, const QString& text)
{
    const QMargins margins = box->textMargins() + box->contentsMargins();
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    constexpr int lineEditMargin = 2;
    // The extra pixel keeps the last glyph from touching the frame.
    return box->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() +
           2 * (frame + lineEditMargin) + 1;
}

} // namespace

void frmDetails::makeRoomForAmounts()
{
    // The price and paid boxes show whole the largest amount the dialog takes (dinar
    // millions and more): they widen, and so do the total under them and the
    // description; the discount and tax beside them, the total's caption and the buttons
    // move along, and the window grows.
    const int need = widthToShow(Text1[5], Formats::money(-ServiceMoney::LargestAmount));
    const int push = need - Text1[5]->width();
    if (push <= 0)
        return;
    const int right = Text1[5]->geometry().right();
    const int totalTop = Text1[3]->y();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Widgets right of the price box and above the total row: the discount and GST boxes and
        // their captions.
        const bool besideAmounts = w->x() > right && w->y() < totalTop;
        if (besideAmounts || w == Label1[3] || qobject_cast<QPushButton*>(w))
            w->move(w->x() + push, w->y());
    }
    for (QWidget* w : {static_cast<QWidget*>(Text1[5]), static_cast<QWidget*>(Text1[7]),
                       static_cast<QWidget*>(Text1[3]), static_cast<QWidget*>(Text1_4)})
        w->resize(w->width() + push, w->height());
    // The window grows by the same push, so the moved widgets stay inside it.
    setFixedSize(width() + push, height());
}

void frmDetails::makeRoomForCaptions()
{
    // The places are fixed in twips for the fonts the window was drawn with; captions
    // that come out wider push what stands to their right along, and the window grows.
    const int boxes = Text1[0]->x();
    int push = 0;
    for (int i : {0, 1, 2})
        push = std::max(push, Label1[i]->x() + Label1[i]->width() + px(60) - boxes);
    int width = this->width();
    if (push > 0) {
        // Everything from the boxes' left edge onward moves; the list starts further left, so it
        // widens instead.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->x() >= boxes)
                w->move(w->x() + push, w->y());
        List1->resize(List1->width() + push, List1->height());
        width += push;
    }
    // The window is kept wide enough for the total's caption plus a 120-twip margin.
    width = std::max(width, Label1[3]->x() + Label1[3]->width() + px(120));
    setFixedSize(width, height());
    m_totalWidth = Text1[3]->width();
    m_totalGap = Label1[3]->x() - Text1[3]->geometry().right() - 1;
    m_designWidth = width;
}

void frmDetails::fitTotal()
{
    // The total shows whole: for a long amount its box grows to the right, its caption
    // moves along and the window widens; a short one puts them back as laid out. What
    // the box needs: the text, the frame, and the line edit's own margin each side.
    QLineEdit* box = Text1[3];
    // The box never shrinks below its laid-out width.
    const int width = std::max(m_totalWidth, widthToShow(box, box->text()));
    if (width == box->width())
        return;
    box->resize(width, box->height());
    Label1[3]->move(box->geometry().right() + 1 + m_totalGap, Label1[3]->y());
    // The window never becomes narrower than laid out.
    setFixedSize(std::max(m_designWidth, Label1[3]->geometry().right() + 1 + px(120)), height());
}

frmDetails::~frmDetails()
{
    // A dialog still loaded saves its position as it is destroyed.
    if (m_loaded)
        Form_Unload();
}

int frmDetails::typeCount() const
{
    // Element 0 does not count, so a list holding only it gives 0.
    return m_allServiceTypes ? int(std::max<qsizetype>(m_allServiceTypes->size() - 1, 0)) : 0;
}

void frmDetails::Display(bool Edit)
{
    // Form_Load runs on the first Display and again after the close box unloaded the dialog;
    // Cancel and OK leave it loaded.
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
    // The list is refilled at each Display, so it follows the latest names.
    FillServiceTypes();
    // While set, Text1_Change ignores the changes that filling causes.
    FillingControls = true;
    EditMode = Edit;
    if (Edit) {
        Text1[0]->setText(m_started);
        Text1[1]->setText(m_toBeFinished);
        Text1[2]->setText(m_finished);
        Text1_4->setPlainText(m_comments);
        Text1[5]->setText(m_price);
        Text1[6]->setText(m_discount);
        Text1[7]->setText(m_paid);
        Text1[8]->setText(m_gst);
        SelectServiceTypes(m_serviceTypes, false);
    } else {
        Text1[0]->setText(Formats::date(QDateTime(Clock::today(), QTime(0, 0))));
        // Slots 1 to 7 are cleared, the total in slot 3 included; slot 4 is the description.
        for (int i = 1; i <= 7; ++i) {
            if (i == 4)
                Text1_4->clear();
            else
                Text1[i]->setText(QString());
        }
        Text1[8]->setText(m_defaultGST != 0 ? QString::number(m_defaultGST) : QString());
        // A new service starts with only the first type checked.
        SelectServiceTypes(QStringLiteral("1"), true);
    }
    FillingControls = false;
    for (int i = 5; i <= 8; ++i) {
        m_filled[i - 5] = Text1[i]->text();
        // Every amount counts as changed until a valid OK compares it with what was filled in.
        m_changed[i - 5] = true;
    }
    // The parts-list state belongs to one Display.
    m_partsTotal.reset();
    m_partsTotalText.clear();
    m_partsBefore.reset();
    m_partsListShown = false;
    m_serviceGoneSaid = false;
    // Running the handlers once sets OK's enabled state and the date arrows; the price's handler
    // recomputes the total from all amounts.
    for (int i : {0, 1, 2, 5})
        Text1_Change(i);
    Text1[0]->setFocus();
    Prompter::instance().execDialog(this);
}

bool frmDetails::AmountChanged(int Index) const
{
    return Index < 5 || Index > 8 || m_changed[Index - 5];
}

QString frmDetails::boxText(int Index) const
{
    return Index == 4 ? Text1_4->toPlainText() : Text1[Index]->text();
}

void frmDetails::Form_Load()
{
    // The stored position is used with a default of "500;500".
    const QString stored = SettingsStore::read(kSettings, kPositionKey, QStringLiteral("500;500"));
    Label4->setText(CeneDinarske ? QStringLiteral("DIN") : QStringLiteral("EUR"));
    Label4->adjustSize();
    setLinkLit(Label2, false);
    setLinkLit(Label3, false);
    m_place.restoreSingles(this, stored);
}

void frmDetails::Form_Unload()
{
    m_loaded = false;
    SettingsStore::write(kSettings, kPositionKey, m_place.saveSingles(this));
    Prompter::instance().closeHelp();
}

void frmDetails::FillServiceTypes()
{
    List1->clear();
    const int n = typeCount();
    if (n == 0) {
        // Without type names the list shows a single item, which stays unchecked.
        List1->addItem(QStringLiteral("Other services"));
    } else {
        for (int k = 1; k <= n; ++k)
            List1->addItem(m_allServiceTypes->at(k));
    }
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem* item = List1->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void frmDetails::SelectServiceTypes(const QString& Types, bool FirstOnly)
{
    const int n = typeCount();
    // With no type names the lone item is left unchecked.
    if (n == 0)
        return;
    // Updates are off so that the unchecking and checking repaint once.
    List1->setUpdatesEnabled(false);
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setCheckState(Qt::Unchecked);
    const QList<int> rows = FirstOnly ? QList<int>{0} : ServiceTypesText::rowsOf(Types, n);
    // Rows past the end of the list are ignored.
    for (int r : rows)
        if (r < List1->count())
            List1->item(r)->setCheckState(Qt::Checked);
    if (List1->count() > 0)
        List1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    List1->setUpdatesEnabled(true);
}

void frmDetails::showArrow(int Index)
{
    QAction* arrow = Dates[Index]->findChild<QAction*>(QStringLiteral("calendarArrow"));
    if (!arrow)
        return;
    // Picture 106 while the calendar is open, otherwise 105 for an empty box and 107 for a filled
    // one.
    if (Dates[Index]->isPopupVisible())
        arrow->setIcon(arrowPicture(106));
    else
        arrow->setIcon(arrowPicture(Text1[Index]->text().trimmed().isEmpty() ? 105 : 107));
}

void frmDetails::Text1_Change(int Index)
{
    if (FillingControls || Index == 3 || Index == 4)
        return;
    if (Index <= 2) {
        // OK can be pressed only while the start date is not blank.
        if (Index == 0)
            Command1[0]->setEnabled(!Text1[0]->text().trimmed().isEmpty());
        showArrow(Index);
        return;
    }
    // Any amount change recomputes the total from price, discount, GST and paid, in the current
    // currency and rate, and refits its box.
    Text1[3]->setText(ServiceMoney::liveTotal(Text1[5]->text(), Text1[6]->text(), Text1[8]->text(),
                                              Text1[7]->text(), CeneDinarske, KursKupovni)
                          .text());
    fitTotal();
}

void frmDetails::arrowClicked(int Index)
{
    DateBox* box = Dates[Index];
    const QString t = box->text();
    // The text is read as OK reads it, so a date with a time of day is a date here too.
    const auto typed = ServiceDates::parse(t);
    // Non-blank text that is no date: the calendar closes, the text is reported, the box is
    // cleared and the calendar reopens.
    if (!t.trimmed().isEmpty() && !typed) {
        // The calendar cannot open on a text that is no date: say what is removed.
        box->hidePopup();
        msgBox(LoadResStringEx(310, {{QStringLiteral("%1"), t}}), MsgIcon::Exclamation);
        box->clear();
        box->showPopup();
    } else if (typed && box->calendar()) {
        // A date that was typed is what the calendar opens on.
        box->calendar()->setSelectedDate(typed->date());
    }
    if (QCalendarWidget* cal = box->calendar()) {
        QWidget* popup = cal->window();
        // The property marks the popup, so that the filter is installed once and eventFilter can
        // recognise the popup.
        if (!popup->property("arrowWatched").toBool()) {
            popup->setProperty("arrowWatched", true);
            popup->installEventFilter(this);
            WhatsThis::attach(cal, 317);
        }
    }
    showArrow(Index);
}

void frmDetails::setLinkLit(QLabel* label, bool lit)
{
    QFont f = label->font();
    f.setUnderline(lit);
    label->setFont(f);
    QPalette p = label->palette();
    // Unlit, the link takes the dialog's own text colour.
    p.setColor(QPalette::WindowText,
               lit ? QColor(0, 0, 255) : palette().color(QPalette::WindowText));
    label->setPalette(p);
    // The underline can change the label's size, so it is resized.
    label->adjustSize();
}

bool frmDetails::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Label2 || watched == Label3) {
        auto* link = static_cast<QLabel*>(watched);
        if (e->type() == QEvent::Enter)
            setLinkLit(link, true);
        else if (e->type() == QEvent::Leave)
            setLinkLit(link, false);
        else if (e->type() == QEvent::MouseButtonRelease) {
            if (link == Label2)
                Label2_Click();
            else
                Label3_Click();
            // A release on a link is its click and is consumed.
            return true;
        }
        return false;
    }
    // A press on a caption focuses its box; false lets the caption handle the press too.
    if (e->type() == QEvent::MouseButtonPress) {
        for (QLabel* l : Label1)
            if (l == watched && l->buddy()) {
                l->buddy()->setFocus(Qt::MouseFocusReason);
                return false;
            }
    }
    // The calendar's showing or hiding refreshes the arrow picture of the box it belongs to.
    if ((e->type() == QEvent::Hide || e->type() == QEvent::Show) &&
        watched->property("arrowWatched").toBool()) {
        for (int k = 0; k < 3; ++k)
            if (Dates[k]->calendar() && Dates[k]->calendar()->window() == watched)
                showArrow(k);
    }
    return QDialog::eventFilter(watched, e);
}

void frmDetails::Label2_Click()
{
    // Leaves only the first type checked, as a new service starts.
    SelectServiceTypes(QStringLiteral("1"), true);
}

void frmDetails::Label3_Click()
{
    // The link is unlit before the modal parts list takes over.
    setLinkLit(Label3, false);
    // A new service has no stored ID for the parts list to open.
    if (!EditMode) {
        msgBox(QStringLiteral("This feature is available only on existing services. Add this "
                              "service to the database and then open it for editing to view "
                              "the Parts list."),
               MsgIcon::Information);
        return;
    }
    frmInvoiceEx parts;
    parts.setParentForm(this);
    parts.setServiceID(m_serviceID);
    m_partsListShown = true;
    parts.Display();
    // Once set, this stays set for the rest of the Display.
    m_serviceGoneSaid = m_serviceGoneSaid || parts.ServiceGoneSaid();
    // Only a total the parts list could work out replaces the price, and only when the
    // parts changed while it was open: a look leaves a typed price as it is. The box
    // shows the total as the list did, to the cent, and OK takes the total itself.
    if (parts.TotalValid() && parts.PartsChanged()) {
        // The stock is taken or given back already: the price follows the parts even
        // when the dialog is cancelled.
        if (!m_partsBefore)
            m_partsBefore = parts.PartsAsOpened();
        // The total is rounded to the cent before it is stored and shown.
        m_partsTotal = Money::Amount::of(parts.TotalForPayment()).cents().toDouble();
        m_partsTotalText = Formats::number(*m_partsTotal, 2, false);
        Text1[5]->setText(m_partsTotalText);
    }
}

void frmDetails::Command1_Click(int Index)
{
    switch (Index) {
    case 0: {
        DetailsValidation::Boxes b;
        b.start = boxText(0);
        b.due = boxText(1);
        b.finished = boxText(2);
        b.comments = boxText(4);
        b.price = boxText(5);
        b.discount = boxText(6);
        b.paid = boxText(7);
        b.gst = boxText(8);
        for (int i = 0; i < List1->count(); ++i)
            b.checked << (List1->item(i)->checkState() == Qt::Checked);
        b.dinars = CeneDinarske;
        b.rate = KursKupovni;
        const DetailsValidation::Result r = DetailsValidation::validate(b);
        // Written values reach the properties even when validation fails.
        for (const auto& [name, value] : r.written) {
            if (name == QLatin1String("ServiceStarted"))
                m_started = value;
            else if (name == QLatin1String("ServiceToBeFinished"))
                m_toBeFinished = value;
            else if (name == QLatin1String("ServiceFinished"))
                m_finished = value;
            else if (name == QLatin1String("Price"))
                m_price = value;
            else if (name == QLatin1String("Paid"))
                m_paid = value;
            else if (name == QLatin1String("Discount"))
                m_discount = value;
            else if (name == QLatin1String("GST"))
                m_gst = value;
            else if (name == QLatin1String("ServiceTypes"))
                m_serviceTypes = value;
            else if (name == QLatin1String("Comments"))
                m_comments = value;
        }
        if (!r.ok) {
            msgBox(r.errorText, MsgIcon::Exclamation);
            // The description is left out here: Text1 has no box in slot 4.
            if (r.fieldIndex >= 0 && r.fieldIndex != 4 && Text1[r.fieldIndex])
                Text1[r.fieldIndex]->setFocus();
            return;
        }
        // A price typed over the parts total drops that total, so OK takes the typed price.
        if (boxText(5) != m_partsTotalText)
            m_partsTotal.reset();
        for (int i = 5; i <= 8; ++i) {
            const QString now = boxText(i);
            // For a new service every amount counts as changed; when editing, only a number
            // different from what was filled in counts, so a reformatting that sameNumber treats
            // as equal does not.
            m_changed[i - 5] = !EditMode || !DetailsValidation::sameNumber(now, m_filled[i - 5]);
        }
        m_cancelled = false;
        Prompter::instance().closeHelp();
        accept();
        break;
    }
    case 1:
        m_cancelled = true;
        Prompter::instance().closeHelp();
        QDialog::reject();
        break;
    case 2:
        // Help is shown only when the help file can be found.
        if (FindHelpFile())
            Prompter::instance().showHelp(HelpFilePath, HelpCommand::Context, kHelpTopic);
        break;
    default:
        break;
    }
}

void frmDetails::reject()
{
    // Esc is the Cancel button.
    Command1_Click(1);
}

void frmDetails::closeEvent(QCloseEvent* e)
{
    // The close box cancels and unloads the window.
    m_cancelled = true;
    // Unlike Cancel, the close box unloads the dialog, saving its position, so the next Display
    // loads it again.
    if (m_loaded)
        Form_Unload();
    QDialog::closeEvent(e);
}

void frmDetails::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // An etched line between the dates and the lists below them.
    const int x = List1->x();
    // The line is drawn halfway between the bottom of the finished-date box and the description's
    // caption, from the list's left edge to the GST box's right edge.
    const int y = (Text1[2]->geometry().bottom() + 1 + Label1[4]->y()) / 2;
    const int w = Text1[8]->geometry().right() + 1 - x;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, y, x + w, y);
    p.setPen(palette().color(QPalette::Light));
    // A light line one pixel below the dark one gives the etched look.
    p.drawLine(x + w, y + 1, x, y + 1);
}
