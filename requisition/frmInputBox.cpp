/*
 * A modal dialog that asks for a quantity and a serial-number text and reports them through its
 * getters after it closes. Form_Load runs on the first show and fills the boxes and the two
 * options from the settings and from m_kolicina and m_serial. OkRule keeps OK enabled only while
 * QuantityRules accepts the quantity text. Command1_Click stores the answers and saves the options
 * on OK, while Cancel, the close box and Esc set m_cancelled through done. The destructor writes
 * the window's place back only if Form_Load ran.
 */
#include "requisition/frmInputBox.h"

#include "requisition/core/QuantityRules.h"
#include "resources/StringTable.h"
#include "shell/core/Formats.h"
#include "shell/core/SettingsStore.h"
#include "widgets/EditAids.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString Section = QStringLiteral("frmInputBox");
}

frmInputBox::frmInputBox(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmInputBox"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_caption = StringTable::text(53080);

    auto* grid = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        Label1[i] = new QLabel(StringTable::text(53081 + i), this);
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Label1[i]->setBuddy(Text1[i]);
        grid->addWidget(Label1[i], i, 0);
        grid->addWidget(Text1[i], i, 1);
        // The filter selects the whole text when a box gains focus, and turns Enter into a move to
        // the next control.
        Text1[i]->installEventFilter(this);
        // OK's state follows every edit of either box, not only of the quantity.
        connect(Text1[i], &QLineEdit::textChanged, this, [this] { OkRule(); });
    }
    Text1[0]->setMinimumWidth(220);
    EditAids::amountBox(Text1[0], true);
    // Check1[1] is made first and placed on the upper row, so the append option comes before the
    // capitals option on screen and in tab order.
    Check1[1] = new QCheckBox(StringTable::text(53083), this);
    Check1[0] = new QCheckBox(StringTable::text(53084), this);
    Check1[0]->setObjectName(QStringLiteral("Check1_0"));
    Check1[1]->setObjectName(QStringLiteral("Check1_1"));
    for (QCheckBox* c : {Check1[1], Check1[0]}) {
        c->installEventFilter(this);
        c->setCursor(Qt::PointingHandCursor);
    }
    grid->addWidget(Check1[1], 2, 0, 1, 2);
    grid->addWidget(Check1[0], 3, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 2; ++i) {
        Command1[i] = new QPushButton(StringTable::text(53085 + i), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Neither button is a default button, so Enter never closes the dialog by itself;
        // eventFilter decides what Enter does.
        Command1[i]->setAutoDefault(false);
        Command1[i]->setCursor(Qt::PointingHandCursor);
        Command1[i]->installEventFilter(this);
        buttons->addWidget(Command1[i]);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    // OK starts disabled until Form_Load runs OkRule on the quantity it has filled in.
    Command1[0]->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // These 12 pixels leave room for the two lines that paintEvent draws 8 pixels above the
    // buttons.
    layout->addSpacing(12); // the etched separator
    layout->addLayout(buttons);
    setTabOrder(Text1[0], Text1[1]);
    setTabOrder(Text1[1], Check1[1]);
    setTabOrder(Check1[1], Check1[0]);
    setTabOrder(Check1[0], Command1[0]);
    setTabOrder(Command1[0], Command1[1]);
}

frmInputBox::~frmInputBox()
{
    // A dialog that was never shown does not overwrite the stored place.
    if (m_loaded && !isMinimized())
        SettingsStore::write(Section, QStringLiteral("WindowData"), m_place.saveText(this));
}

void frmInputBox::showEvent(QShowEvent* event)
{
    // This runs only on the first show, before the base class shows the window, so the restored
    // place and the filled boxes are in place when it appears.
    if (!m_loaded)
        Form_Load();
    QDialog::showEvent(event);
}

void frmInputBox::Form_Load()
{
    m_loaded = true;
    const QString place =
        SettingsStore::read(Section, QStringLiteral("WindowData"), QStringLiteral("500;500"));
    // A place without ";" or with parts that are not numbers is left to the system.
    const QStringList parts = place.split(QLatin1Char(';'));
    bool okLeft = false, okTop = false;
    // For example, "500" alone gives one part and "500;abc" fails on its second part; in both
    // cases the place is not restored.
    if (parts.size() >= 2) {
        parts.at(0).trimmed().toDouble(&okLeft);
        parts.at(1).trimmed().toDouble(&okTop);
    }
    if (okLeft && okTop)
        m_place.restoreText(this, place, {500, 500});
    setWindowTitle(m_caption);
    const QuantityRules::Options o = QuantityRules::loadOptions();
    Check1[0]->setChecked(o.properCase);
    Check1[1]->setChecked(o.append);
    Text1[0]->setText(Formats::single(m_kolicina));
    Text1[1]->setText(m_serial);
    OkRule();
    Text1[0]->setFocus();
    // With the text selected, the first keystroke replaces the quantity instead of adding to it.
    Text1[0]->selectAll();
}

void frmInputBox::OkRule()
{
    Command1[0]->setEnabled(QuantityRules::quantityAcceptable(Text1[0]->text()));
}

void frmInputBox::Command1_Click(int index)
{
    if (index == 1) {
        m_cancelled = true;
        QDialog::done(QDialog::Rejected);
        return;
    }
    float q = 0;
    // The text is checked again here because OK may be pressed while it is enabled, and the check
    // also gives the parsed Single in q.
    if (!QuantityRules::quantityAcceptable(Text1[0]->text(), &q))
        return;
    m_cancelled = false;
    // The options are saved only on OK, so Cancel leaves the stored settings as they were.
    QuantityRules::saveOptions({Check1[0]->isChecked(), Check1[1]->isChecked()});
    m_kolicina = q;
    // The capitals are written back into the serial box itself, so m_serial reads the text in its
    // final form.
    if (Check1[0]->isChecked())
        Text1[1]->setText(QuantityRules::serialOnOk(Text1[1]->text(), true));
    m_serial = Text1[1]->text();
    m_append = Check1[1]->isChecked();
    QDialog::done(QDialog::Accepted);
}

void frmInputBox::done(int result)
{
    // The close box and Esc are "Otkazi".
    if (result == QDialog::Rejected) {
        m_cancelled = true;
        QDialog::done(result);
        return;
    }
    QDialog::done(result);
}

bool frmInputBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == Text1[0] || watched == Text1[1])) {
        auto* box = static_cast<QLineEdit*>(watched);
        // The call is queued so that the selection happens after the focus change has finished,
        // not while it is still running.
        QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on a focused button presses it: neither button is a default button, so
    // the button itself would let the key go.
    if (enter && (watched == Command1[0] || watched == Command1[1])) {
        auto* button = static_cast<QPushButton*>(watched);
        // An auto-repeated Enter is ignored, so holding the key down presses the button only once;
        // a disabled button still swallows the key.
        if (button->isEnabled() && !key->isAutoRepeat())
            button->click();
        return true;
    }
    if (enter) {
        // Enter in a text box or a check box moves along the tab order set in the constructor:
        // quantity, serial, append, capitals, OK.
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmInputBox::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The etched separator above the buttons.
    QPainter p(this);
    // The dark line above a light line one pixel lower gives the etched look across the dialog, 8
    // pixels in from each side.
    const int y = Command1[0]->geometry().top() - 8;
    const int x1 = 8, x2 = width() - 8;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x1, y, x2, y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x1, y + 1, x2, y + 1);
}
