/*
 * Builds a fixed-size legend dialog of four rows, each pairing a state picture with a resource
 * sentence, and shows it modally. Display reads the saved position once per load through
 * Form_Load, fills the title and rows, then runs the dialog through the Prompter. Form_Unload
 * writes the position back; its m_unloaded guard lets the close box and the destructor both call
 * it while only the first call writes.
 */
#include "services/frmLegend.h"

#include "services/core/ServiceRules.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/EditAids.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kPositionKey = QStringLiteral("LegendPosition");

int px(int twips)
{
    return Twips::toPixels(twips);
}

/// The state of each row, in the order of pictures 111 to 114 and sentences 201 to 204.
const QString& rowState(int i)
{
    static const QString states[4] = {
        ServiceState::FinishedPayed, ServiceState::NotFinishedNotPayed,
        ServiceState::NotFinishedPayed, ServiceState::FinishedNotPayed};
    // Precondition: i is 0 to 3; there is no range check.
    return states[i];
}

} // namespace

QIcon frmLegend::stateIcon(const QString& stateKey)
{
    // Row i uses picture 111 + i, so NotFinishedPayed at i = 2 gives servicestate113.svg. A key
    // that matches no row returns a null icon, which fill treats as a failure.
    for (int i = 0; i < 4; ++i)
        if (rowState(i) == stateKey)
            return QIcon(QStringLiteral(":/pictures/servicestate%1.svg").arg(111 + i));
    return {};
}

frmLegend::frmLegend(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmLegend"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(px(4695), px(2805));
    // The layout is fixed in twips: the captions are set in the small dialog font
    // it was drawn for, so that they fit their places.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    for (int i = 0; i < 4; ++i) {
        Image1[i] = new QLabel(this);
        Image1[i]->setObjectName(QStringLiteral("Image1_%1").arg(i));
        // Rows are 480 twips apart: row 2's picture starts at 120 + 960 = 1080 twips, and its
        // caption starts 120 twips lower, at 1200.
        Image1[i]->setGeometry(px(120), px(120 + 480 * i), px(480), px(480));
        Image1[i]->setAlignment(Qt::AlignCenter);
        Label1[i] = new QLabel(this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setGeometry(px(840), px(240 + 480 * i), px(4095), px(375));
        Label1[i]->setTextFormat(Qt::PlainText);
        Label1[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(px(1800), px(2280), px(1095), px(375));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    // Esc closes the legend on its release, whichever control has the focus.
    EditAids::keyPreview(
        this,
        [this](QKeyEvent* e) {
            if (e->key() != Qt::Key_Escape)
                return false;
            // Both the press and the release of Escape return true, but only the release rejects.
            // Other keys return false.
            if (e->type() == QEvent::KeyRelease)
                reject();
            return true;
        },
        true);
}

frmLegend::~frmLegend()
{
    // Saves the position only if Display ever loaded the form. After a close, Form_Unload's own
    // guard skips the second write.
    if (m_loaded)
        Form_Unload();
}

void frmLegend::Display()
{
    if (!m_loaded) {
        m_loaded = true;
        m_unloaded = false;
        Form_Load();
    }
    try {
        // Any std::exception from fill, including the missing-picture error, stops the display
        // before the dialog opens.
        fill();
    } catch (const std::exception& e) {
        msgBox(LoadResStringEx(205) + QStringLiteral("\r\n[0] ") + QString::fromUtf8(e.what()),
               MsgIcon::Critical);
        return;
    }
    Prompter::instance().execDialog(this);
}

void frmLegend::fill()
{
    setWindowTitle(LoadResStringEx(206));
    for (int i = 0; i < 4; ++i) {
        const QIcon icon = stateIcon(rowState(i));
        if (icon.isNull())
            throw std::runtime_error("missing picture");
        Image1[i]->setPixmap(icon.pixmap(32, 32));
        Label1[i]->setText(LoadResStringEx(201 + i));
    }
}

void frmLegend::Form_Load()
{
    // With nothing stored yet, the position defaults to "1500;1500".
    const QString stored =
        SettingsStore::read(kSettings, kPositionKey, QStringLiteral("1500;1500"));
    m_place.restoreSingles(this, stored);
}

void frmLegend::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    SettingsStore::write(kSettings, kPositionKey, m_place.saveSingles(this));
}

void frmLegend::closeEvent(QCloseEvent* e)
{
    // The close box unloads the window at once.
    Form_Unload();
    QDialog::closeEvent(e);
}
