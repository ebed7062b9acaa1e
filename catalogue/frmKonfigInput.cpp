/*
 * Edits one product's two text boxes, price, stock, unit and note, and hands the values back
 * through its members. The constructor only lays out the widgets. Form_Load runs at the first
 * show: it fills the boxes from the members and loads the units from the database, so the members
 * must be set before the dialog is shown. Each edit refreshes a hint line and the rule that
 * enables both confirm buttons, and leaving the price or stock box validates it. A confirm
 * validates again and copies the boxes back into the members; a rejection marks the dialog
 * cancelled.
 */
#include "catalogue/frmKonfigInput.h"

#include "catalogue/core/ProductInput.h"
#include "catalogue/core/UnitsStore.h"
#include "money/Decimal.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/EditAids.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The place is kept in the Settings section under PlaceKey. TextLimit caps the first two boxes and
// the note.
const QString Settings = QStringLiteral("Settings");
const QString PlaceKey = QStringLiteral("KonfigInputWindowData");
constexpr int TextLimit = 255;

int px(int twips)
{
    return Twips::toPixels(twips);
}

QString S(int id)
{
    return LoadResStringEx(id);
}

} // namespace

frmKonfigInput::frmKonfigInput(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmKonfigInput"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(px(6855), px(4275));

    // Label1[4] is the note's label and Label1[5] the combo's, so index 4 means the note in
    // eventFilter and fieldHint. Each label is sized to its text before it is placed.
    const int labelIds[6] = {52202, 52203, 52204, 52205, 52207, 52206};
    for (int i = 0; i < 6; ++i) {
        Label1[i] = new QLabel(S(labelIds[i]), this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->adjustSize();
    }
    // Each row gives left, top, width and height in twips for Text1[0] to Text1[3]; the last two
    // are the price and stock boxes.
    const int geometry[4][4] = {{120, 360, 6615, 315},
                                {120, 1080, 6615, 315},
                                {120, 1800, 1815, 315},
                                {2400, 1800, 1815, 315}};
    for (int i = 0; i < 4; ++i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1[i]->setGeometry(px(geometry[i][0]), px(geometry[i][1]), px(geometry[i][2]),
                              px(geometry[i][3]));
        Text1[i]->installEventFilter(this);
    }
    Text1[2]->setAlignment(Qt::AlignRight);
    Text1[3]->setAlignment(Qt::AlignRight);
    EditAids::amountBox(Text1[2], true);
    EditAids::amountBox(Text1[3], true);
    Note = new QPlainTextEdit(this);
    // Named Text1_4 for tests, and handled as index 4 in eventFilter and fieldHint.
    Note->setObjectName(QStringLiteral("Text1_4"));
    Note->setGeometry(px(1080), px(2400), px(5655), px(735));
    Note->setTabChangesFocus(true);
    Note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Note->installEventFilter(this);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    Combo1->setGeometry(px(4680), px(1800), px(2055), px(315));
    Combo1->installEventFilter(this);

    Label1[0]->move(px(120), px(120));
    Label1[1]->move(px(120), px(840));
    // The price and stock labels stand right-aligned over their boxes.
    Label1[2]->move(Text1[2]->geometry().right() + 1 - Label1[2]->width(), px(1560));
    Label1[3]->move(Text1[3]->geometry().right() + 1 - Label1[3]->width(), px(1560));
    Label1[5]->move(px(4740), px(1560));
    // The note's label stands left of its box, on as many lines as its longer focus
    // caption needs; the box gives way where the caption's words are wider than the
    // place left for them.
    QFont bold = Label1[4]->font();
    bold.setBold(true);
    const QFontMetrics bm(bold);
    // The starting width fills the gap between the label's left and the note's designed left, less
    // 4 pixels of spacing. No bold word of either caption may be wider than this, plus 2 pixels to
    // spare.
    int labelWidth = px(1080) - px(120) - 4;
    QString captions = S(52207) + QLatin1Char(' ') + S(52208);
    // Mnemonic ampersands are not drawn, so they are left out of the measure.
    captions.remove(QLatin1Char('&'));
    for (const QString& word : captions.split(QLatin1Char(' ')))
        labelWidth = qMax(labelWidth, bm.horizontalAdvance(word) + 2);
    // ... and widens until the longer caption's lines fit the box's height.
    QString longer = S(52208);
    longer.remove(QLatin1Char('&'));
    // The width grows 4 pixels at a time until the wrapped bold caption fits the box's height, but
    // it stops at half the width of the long boxes.
    while (labelWidth < px(6615) / 2 &&
           bm.boundingRect(QRect(0, 0, labelWidth, 10000), Qt::TextWordWrap, longer).height() >
               px(735))
        labelWidth += 4;
    Label1[4]->setWordWrap(true);
    Label1[4]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1[4]->setGeometry(px(120), px(2400), labelWidth, px(735));
    // The note starts 4 pixels right of the label and keeps its designed right edge, so it narrows
    // by as much as the label grew.
    const int noteLeft = px(120) + labelWidth + 4;
    Note->setGeometry(noteLeft, px(2400), px(1080) + px(5655) - noteLeft, px(735));
    Label1[0]->setBuddy(Text1[0]);
    Label1[1]->setBuddy(Text1[1]);
    Label1[2]->setBuddy(Text1[2]);
    Label1[3]->setBuddy(Text1[3]);
    Label1[4]->setBuddy(Note);
    Label1[5]->setBuddy(Combo1);

    // Command1[0] stands on the right, [1] in the middle and [2] on the left. Command1_Click
    // treats 2 as cancel and 0 as confirm-and-continue.
    const int buttonLeft[3] = {4320, 3000, 1680};
    const int buttonText[3] = {52212, 52210, 52209};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(S(buttonText[i]), this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        b->setGeometry(px(buttonLeft[i]), px(3480), px(1215), px(375));
        // No button becomes an auto-default, so Enter in a box is left to eventFilter.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        // The buttons are filtered only so that focusing one clears the hint line.
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1[i] = b;
    }
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // A hint with its character count takes two lines in most fonts: the dialog grows
    // by what the second line needs.
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int hintHeight = qMax(px(255), 2 * Label2->fontMetrics().lineSpacing());
    Label2->setGeometry(px(120), px(3960), px(6615), hintHeight);
    // The height follows the hint line: bottom() + 1 is its top plus its height, and px(60) is the
    // margin below it.
    setFixedSize(px(6855), Label2->geometry().bottom() + 1 + px(60));

    setTabOrder(Text1[0], Text1[1]);
    setTabOrder(Text1[1], Text1[2]);
    setTabOrder(Text1[2], Text1[3]);
    setTabOrder(Text1[3], Combo1);
    setTabOrder(Combo1, Note);
    setTabOrder(Note, Command1[0]);
    setTabOrder(Command1[0], Command1[1]);
    setTabOrder(Command1[1], Command1[2]);

    // Every change to a box refreshes that box's hint and the save rule.
    for (int i = 0; i < 4; ++i)
        connect(Text1[i], &QLineEdit::textChanged, this, [this, i] {
            fieldHint(i);
            applySaveRule();
        });
    connect(Note, &QPlainTextEdit::textChanged, this, [this] {
        // The note keeps to its limit as the other boxes do.
        const QString t = Note->toPlainText();
        // Truncating with setPlainText fires textChanged again, and that second call, now within
        // the limit, updates the hint and the rule. The cursor is put at the end of the kept text.
        if (t.size() > TextLimit) {
            QTextCursor c = Note->textCursor();
            Note->setPlainText(t.left(TextLimit));
            c.setPosition(TextLimit);
            Note->setTextCursor(c);
            return;
        }
        fieldHint(4);
        applySaveRule();
    });
    // Changing the unit can change whether saving is allowed.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { applySaveRule(); });
}

frmKonfigInput::~frmKonfigInput()
{
    // The place is written only if Form_Load has run and the window is not minimized.
    if (m_loaded && !isMinimized())
        SettingsStore::write(Settings, PlaceKey, m_place.saveText(this));
    m_parentForm = nullptr;
}

void frmKonfigInput::showEvent(QShowEvent* event)
{
    // Form_Load runs once, at the first show.
    if (!m_loaded)
        Form_Load();
    QDialog::showEvent(event);
}

void frmKonfigInput::Form_Load()
{
    m_loaded = true;
    m_place.restoreText(this, SettingsStore::read(Settings, PlaceKey, QStringLiteral("800;800")),
                        {800, 800});
    QString err;
    // A failed fill leaves no unit to choose, which keeps both confirm buttons disabled.
    if (!FillUnitsCombo(err))
        msgBox(S(52222) + QStringLiteral("\r\n\r\n") + err, MsgIcon::Exclamation);
    for (int i : {0, 1})
        Text1[i]->setMaxLength(TextLimit);
    // The product's values; numbers in their shortest form.
    Text1[2]->setText(Formats::single(m_cena));
    Text1[3]->setText(Formats::single(m_stanje));
    Note->setPlainText(m_napomena);
    Text1[0]->setText(m_naziv);
    Text1[1]->setText(m_opis);
    // The product's own unit; a new product takes the default unit.
    QStringList units;
    for (int i = 0; i < Combo1->count(); ++i)
        units << Combo1->itemText(i);
    Combo1->setCurrentIndex(ProductInput::unitIndex(units, m_jedinicaMere, m_openMode == 0));
    applySaveRule();
    // With the continue button hidden, the pair moves right to stand centred.
    const bool existing = m_openMode == 1;
    Command1[0]->setVisible(!existing);
    Command1[1]->setText(existing ? S(52211) : S(52210));
    // px(660) is half the 1320-twip gap between the button lefts (4320 − 3000), so when the left
    // button is hidden the remaining pair sits centred.
    const int shift = existing ? px(660) : 0;
    Command1[2]->move(px(1680) + shift, px(3480));
    Command1[1]->move(px(3000) + shift, px(3480));
    setWindowTitle(m_proizvodjac + QLatin1Char('/') + m_grupa + S(existing ? 52201 : 52200));
    // Setting the boxes above fired textChanged and therefore fieldHint, which wrote the hint
    // line; clearing it here makes the line start empty.
    Label2->clear();
    Text1[0]->setFocus();
}

bool frmKonfigInput::FillUnitsCombo(QString& ErrText)
{
    ErrText.clear();
    Combo1->clear();
    try {
        UnitsStore units;
        units.open(databasePath(), SettingsStore::databasePassword());
        // The units come in table order.
        for (const Unit& u : units.read(UnitsOrder::Table))
            Combo1->addItem(u.name);
    } catch (const DbException& e) {
        // No unit can be chosen then, so the dialog cannot be confirmed.
        ErrText = QStringLiteral("[%1] %2").arg(e.number()).arg(e.description());
        Combo1->clear();
        return false;
    }
    if (Combo1->count() > 0)
        Combo1->setCurrentIndex(0);
    return true;
}

void frmKonfigInput::ShowFieldHint(const QString& text, int limit, const QString& hint)
{
    // ProductInput::counterHint builds the line from the limit, the current length and the hint
    // text.
    Label2->setText(ProductInput::counterHint(limit, int(text.size()), hint));
}

void frmKonfigInput::fieldHint(int index)
{
    switch (index) {
    case 0:
        // The first box's hint changes once the box holds more than spaces.
        ShowFieldHint(Text1[0]->text(), TextLimit,
                      S(Text1[0]->text().trimmed().isEmpty() ? 52214 : 52213));
        break;
    case 1:
        ShowFieldHint(Text1[1]->text(), TextLimit, S(52215));
        break;
    case 4:
        ShowFieldHint(Note->toPlainText(), TextLimit, S(52218));
        break;
    default: {
        // Price and stock show a fixed hint, which is set only when it differs, so the label is
        // not rewritten on every keystroke.
        const QString hint = S(index == 2 ? 52216 : 52217);
        if (Label2->text() != hint)
            Label2->setText(hint);
        break;
    }
    }
}

void frmKonfigInput::applySaveRule()
{
    // Both confirm buttons follow ProductInput::canSave, given the first box, the stock text and
    // whether a unit is chosen.
    const bool on =
        ProductInput::canSave(Text1[0]->text(), Text1[3]->text(), Combo1->currentIndex() >= 0);
    Command1[1]->setEnabled(on);
    Command1[0]->setEnabled(on);
}

bool frmKonfigInput::validateNumber(int index)
{
    QLineEdit* box = Text1[index];
    // An empty box counts as 0 and is written back as "0".
    if (box->text().trimmed().isEmpty()) {
        box->setText(QStringLiteral("0"));
        return true;
    }
    // The product keeps its price and stock as Singles: a number beyond a Single's
    // range is no value it can hold.
    double value = 0;
    if (Formats::parseNumber(box->text(), value) && Money::asSingle(value))
        return true;
    // The |1 placeholder in the message is replaced with the field's own caption.
    msgBox(LoadResStringEx(52219, {{QStringLiteral("|1"), S(index == 2 ? 52220 : 52221)}}),
           MsgIcon::Exclamation);
    // Giving the focus back is left to the event loop, because this method also runs from a
    // focus-out that is still in progress.
    QTimer::singleShot(0, box, [box] { box->setFocus(); });
    return false;
}

void frmKonfigInput::Command1_Click(int index)
{
    if (index == 2) {
        reject();
        return;
    }
    // A box left by a mnemonic key was never validated on its way out; the other is
    // checked again, which says nothing when it holds a number.
    for (int i : {2, 3})
        if (!validateNumber(i))
            return;
    // Stopping at the first invalid box leaves the focus on it. The values are then parsed again
    // for storing.
    double cena = 0, stanje = 0;
    if (!Formats::parseNumber(Text1[2]->text(), cena) ||
        !Formats::parseNumber(Text1[3]->text(), stanje))
        return;
    // The results are written only when a confirm has passed every check; index 0 also asks for
    // input to continue.
    m_cancelled = false;
    m_continueInput = index == 0;
    m_naziv = Text1[0]->text().trimmed();
    m_opis = Text1[1]->text().trimmed();
    m_napomena = Note->toPlainText().trimmed();
    m_cena = Money::asSingle(cena).value_or(0.0f);
    m_stanje = Money::asSingle(stanje).value_or(0.0f);
    // With no unit chosen, the unit is stored as an empty string.
    m_jedinicaMere = Combo1->currentIndex() >= 0 ? Combo1->currentText() : QString();
    accept();
}

void frmKonfigInput::done(int result)
{
    // Every rejection, whether the cancel button, Esc or the close box, marks the dialog cancelled
    // and ends continued input.
    if (result == QDialog::Rejected) {
        m_cancelled = true;
        m_continueInput = false;
    }
    QDialog::done(result);
}

void frmKonfigInput::closeEvent(QCloseEvent* event)
{
    // The close box acts as Otkazi: the dialog is hidden, not unloaded.
    QDialog::closeEvent(event);
}

void frmKonfigInput::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    // An etched rule above the buttons: a dark line, then a light one d pixels lower that reaches
    // e pixels past each end.
    const int x = px(120), y = px(3360), w = px(6720) - px(120), d = px(15), e = px(5);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, y, x + w, y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + w + e, y + d, x - e, y + d);
}

bool frmKonfigInput::eventFilter(QObject* watched, QEvent* event)
{
    // index is 0–3 for the line edits, 4 for the note and -1 for the combo and the buttons; when
    // it is 0 or more it selects Label1[index].
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (watched == Text1[i])
            index = i;
    if (watched == Note)
        index = 4;
    const bool isButton =
        watched == Command1[0] || watched == Command1[1] || watched == Command1[2];

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (enter && (index >= 0 || watched == Combo1)) {
            // Ctrl+Enter is how a line break is typed in the note, since a plain Enter moves the
            // focus.
            if (watched == Note && (ke->modifiers() & Qt::ControlModifier)) {
                Note->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            // Enter moves on as Tab does.
            focusNextChild();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (index >= 0) {
            // The focused field's label turns bold. Bold text is wider, so the label is resized
            // and the right-aligned price and stock labels are placed again.
            QFont f = Label1[index]->font();
            f.setBold(true);
            Label1[index]->setFont(f);
            // The note's label switches to its longer caption, which the constructor sized the
            // label to hold.
            if (index == 4)
                Label1[4]->setText(S(52208));
            else
                Label1[index]->adjustSize();
            if (index == 2 || index == 3)
                Label1[index]->move(Text1[index]->geometry().right() + 1 - Label1[index]->width(),
                                    px(1560));
            if (index == 4)
                Note->selectAll();
            else
                QTimer::singleShot(0, Text1[index], [box = Text1[index]] { box->selectAll(); });
            fieldHint(index);
        } else if (isButton) {
            // Focusing a button clears the hint line; focusing the combo leaves it unchanged.
            Label2->clear();
        }
        break;
    case QEvent::FocusOut:
        if (index >= 0) {
            QFont f = Label1[index]->font();
            f.setBold(false);
            Label1[index]->setFont(f);
            if (index == 4)
                Label1[4]->setText(S(52207));
            else
                Label1[index]->adjustSize();
            if (index == 2 || index == 3)
                Label1[index]->move(Text1[index]->geometry().right() + 1 - Label1[index]->width(),
                                    px(1560));
            // Price and stock are validated on leaving, but not when the window loses activation,
            // when a popup takes the focus, or when the dialog is already hidden.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if ((index == 2 || index == 3) && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason && isVisible())
                validateNumber(index);
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
