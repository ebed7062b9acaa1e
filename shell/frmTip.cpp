/*
 * Shows a dialog with one tip at a time, read from a plain text file. The constructor builds the
 * widgets and then runs Form_Load. Form_Load works through numbered steps, and each step catches
 * its own exceptions: texts, the random seed, then LoadTips (which checks the path, opens the
 * file, calls splitTips and shows the first tip through NextTip), then button states. CurrentTip
 * is 1-based and indexes Tips, and it is shared by NextTip, PreviousTip and DisplayCurrentTip. The
 * two check boxes write their settings as soon as they are clicked.
 */
#include "shell/frmTip.h"

#include "files/LinkTrust.h"
#include "files/PlainFile.h"

#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "shell/frmSplash.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace {

// Settings section written by both check-box handlers.
const QString kSettings = QStringLiteral("Settings");
// File name looked up first in the program folder and then in the program data folder; it also
// fills the |1 placeholder of the "no tips" texts.
const QString kTipsFile = QStringLiteral("tipoftheday.txt");

/// A failure of one step, told as "[number] description" with the step's number.
struct StepFailure
{
    // 326 for a missing string-table text, 5 for any other exception.
    int number = 0;
    QString description;
    // Which step of Form_Load, or of a click handler, threw.
    int step = 0;
};

// The description is e.what() decoded with the local 8-bit codec, so non-ASCII text in an
// exception message comes through as the system writes it.
StepFailure failureOf(const std::exception& e, int step)
{
    // 326: a resource (string-table text) that does not exist.
    const int number = dynamic_cast<const MissingStringError*>(&e) ? 326 : 5;
    return {number, QString::fromLocal8Bit(e.what()), step};
}

/// The tips file: the program folder's whenever anything stands under its name there,
/// so that one that is no regular file, or a link that leads nowhere, is said rather
/// than passed over for the tips installed with the program.
QString tipsFile()
{
    const QString own = programFile(kTipsFile);
    const QFileInfo info(own);
    // isSymLink is tested as well because QFileInfo::exists follows links and is false for a link
    // to nothing; that link still counts as standing there and goes to LoadTips to be reported.
    return info.exists() || info.isSymLink() ? own : programDataFile(kTipsFile);
}

// A missing or invalid picture resource leaves a blank transparent 32×32 pixmap, so step 2 does
// not fail over it.
QPixmap tipIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/pictures/tip10201.svg"));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}

} // namespace

// The first decode is a strict UTF-8 pass; any invalid byte sequence sends the whole text to the
// fallback, not just the bad bytes.
QStringList frmTip::splitTips(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // A codec looked up by name can be unavailable, and then the decoder is invalid; Latin-1
        // still maps every byte to one character, so no text is lost.
        QStringDecoder cp1250("windows-1250");
        text = cp1250.isValid() ? cp1250.decode(bytes) : QString::fromLatin1(bytes);
    }
    QStringList lines;
    // An empty file gives no tips but still counts as loaded, so Form_Load shows text 10202
    // instead of an error.
    if (text.isEmpty())
        return lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // CR, LF and CRLF each end a line. Example: "a\r\nb\n\nc" gives "a", "b", "" and "c"; the LF
    // after the CR is skipped at 428 so that CRLF does not yield an extra empty line.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // The last line needs no line break after it.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

frmTip::frmTip(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Created without a parent; the layouts installed at 511 reparent every widget into this
    // dialog, which then owns them.
    Picture1 = new QLabel;
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Picture1->setFixedWidth(56);
    Picture1->setContentsMargins(0, 12, 0, 0);
    Picture1->setAutoFillBackground(true);
    QPalette side = Picture1->palette();
    side.setColor(QPalette::Window, side.color(QPalette::Mid));
    Picture1->setPalette(side);

    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    Label1->setFont(heading);

    lblTipText = new QLabel;
    lblTipText->setObjectName(QStringLiteral("lblTipText"));
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so a tip line containing markup is shown exactly as it is written.
    lblTipText->setTextFormat(Qt::PlainText);
    lblTipText->setMinimumSize(330, 130);

    auto* tipArea = new QWidget;
    tipArea->setAutoFillBackground(true);
    QPalette paper = tipArea->palette();
    paper.setColor(QPalette::Window, paper.color(QPalette::Base));
    tipArea->setPalette(paper);
    auto* tipLayout = new QVBoxLayout(tipArea);
    tipLayout->addWidget(Label1);
    tipLayout->addWidget(lblTipText, 1);

    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(Picture1);
    frameLayout->addWidget(tipArea, 1);

    cmdNextTip = new QPushButton;
    cmdNextTip->setObjectName(QStringLiteral("cmdNextTip"));
    cmdPreviousTip = new QPushButton;
    cmdPreviousTip->setObjectName(QStringLiteral("cmdPreviousTip"));
    cmdOK = new QPushButton;
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    chkLoadTipsAtStartup = new QCheckBox;
    chkLoadTipsAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    chkShowTipsAtRandom = new QCheckBox;
    chkShowTipsAtRandom->setObjectName(QStringLiteral("chkShowTipsAtRandom"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdNextTip);
    buttons->addWidget(cmdPreviousTip);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(frame, 1);
    top->addLayout(buttons);

    auto* checks = new QVBoxLayout;
    checks->addWidget(chkLoadTipsAtStartup);
    checks->addWidget(chkShowTipsAtRandom);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(checks);
    // The dialog takes its layout's size hint and cannot be resized, so a long tip makes the
    // window grow instead of being clipped.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The hand pointer over everything that can be clicked.
    for (QWidget* w : {static_cast<QWidget*>(cmdNextTip), static_cast<QWidget*>(cmdPreviousTip),
                       static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(chkLoadTipsAtStartup),
                       static_cast<QWidget*>(chkShowTipsAtRandom)})
        w->setCursor(Qt::PointingHandCursor);

    connect(cmdNextTip, &QPushButton::clicked, this, &frmTip::NextTip);
    connect(cmdPreviousTip, &QPushButton::clicked, this, &frmTip::PreviousTip);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(chkLoadTipsAtStartup, &QCheckBox::clicked, this, &frmTip::chkLoadTipsAtStartup_Click);
    connect(chkShowTipsAtRandom, &QCheckBox::clicked, this, &frmTip::chkShowTipsAtRandom_Click);

    // Runs last, because Form_Load uses every widget created above.
    Form_Load();
}

void frmTip::Form_Load()
{
    std::optional<StepFailure> failure;
    // Each step runs even after an earlier one failed; a later failure replaces the recorded one,
    // so only the last failing step is reported.
    auto step = [&failure](int number, const auto& work) {
        try {
            work();
        } catch (const std::exception& e) {
            failure = failureOf(e, number);
        }
    };

    step(1, [this] {
        // The window opens only when tips are on.
        chkLoadTipsAtStartup->setChecked(true);
        // setChecked does not emit clicked, so loading the current values writes no settings back.
        chkShowTipsAtRandom->setChecked(ShowTipsAtRandom);
    });
    step(2, [this] {
        Picture1->setPixmap(tipIcon());
        setWindowTitle(LoadResStringEx(10203));
        Label1->setText(LoadResStringEx(10204));
        cmdOK->setText(LoadResStringEx(10205));
        cmdNextTip->setText(LoadResStringEx(10206));
        cmdPreviousTip->setText(LoadResStringEx(10207));
        chkLoadTipsAtStartup->setText(LoadResStringEx(10208));
        chkShowTipsAtRandom->setText(LoadResStringEx(10209));
    });
    // Must come before step 4: LoadTips ends in NextTip, which draws from m_random in random mode.
    step(3, [this] { m_random.seed(quint32(QDateTime::currentMSecsSinceEpoch())); });

    bool loaded = false;
    QString ErrText;
    step(4, [&] { loaded = LoadTips(ErrText, tipsFile()); });
    step(5, [&] {
        if (loaded)
            return;
        // |1 gets the bare file name when nothing stands at the path (text 10201), or LoadTips'
        // error text when it does (text 10213).
        const Placeholder fileName{QStringLiteral("|1"), ErrText.isEmpty() ? kTipsFile : ErrText};
        showLabelText(LoadResStringEx(ErrText.isEmpty() ? 10201 : 10213, {fileName}));
        cmdNextTip->setEnabled(false);
        cmdPreviousTip->setEnabled(false);
    });
    step(6, [&] {
        if (!loaded)
            return;
        // With a single tip, Next and Previous would only show the same tip again, so both stay
        // disabled.
        cmdNextTip->setEnabled(Tips.size() >= 2);
        cmdPreviousTip->setEnabled(Tips.size() >= 2);
        if (Tips.isEmpty())
            showLabelText(LoadResStringEx(10202, {{QStringLiteral("|1"), kTipsFile}}));
    });

    if (failure) {
        QString text;
        try {
            // If the error text itself cannot be loaded, the fallback at 586 still shows the
            // number and the description.
            text = LoadResStringEx(10212, {{QStringLiteral("|1"), failure->number},
                                           {QStringLiteral("|2"), failure->description},
                                           {QStringLiteral("|3"), failure->step}});
        } catch (const std::exception&) {
            text = QStringLiteral("[%1] %2").arg(failure->number).arg(failure->description);
        }
        msgBox(text, MsgIcon::Exclamation);
        // The window is still opened by its caller, and it closes as soon as it is shown. The
        // splash window is left open on this path; it is closed only on success.
        UnloadOnActivate = true;
    } else {
        frmSplash::DistroySplashForm();
    }
}

void frmTip::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag is cleared first, so a later showing of the same dialog stays open.
    if (UnloadOnActivate) {
        UnloadOnActivate = false;
        // Deferred until control is back in the event loop, so that the showing started by exec()
        // completes and exec() then returns Rejected.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

bool frmTip::LoadTips(QString& ErrText, const QString& path)
{
    ErrText.clear();
    if (path.isEmpty())
        return false;
    // Nothing under the name: no tips. Anything else that is no regular file (a folder,
    // a FIFO, a link that leads nowhere) is named below.
    const QFileInfo info(path);
    // A hidden file is treated like a missing one: false with an empty ErrText, so the caller
    // shows the "no file" text.
    if ((!info.exists() && !info.isSymLink()) || info.isHidden())
        return false;

    // A link is followed only where no one else can have put it or changed it (the
    // rule the settings file follows): another member of a shared folder's group could
    // otherwise show this user's own private file as the tips.
    QString why;
    const QString target = Files::trustedPath(
        path, QStringLiteral("%1 is a symbolic link %2: the tips are not read through it."), why);
    // An empty target means the link is not followed; why holds the reason, and ErrText takes the
    // form "[code] reason in line: 1".
    if (target.isEmpty()) {
        ErrText =
            QStringLiteral("[%1] %2 in line: %3").arg(int(QFileDevice::OpenError)).arg(why).arg(1);
        return false;
    }
    // Opened once through the checked open: a FIFO under the name never holds the
    // window up, and is named.
    const Files::PlainFile plain = Files::PlainFile::open(target, O_RDONLY, 0);
    if (!plain.isOpen()) {
        ErrText = QStringLiteral("[%1] %2 in line: %3")
                      .arg(int(QFileDevice::OpenError))
                      .arg(plain.message())
                      .arg(1);
        return false;
    }
    QFile file;
    // QFile::open on a descriptor defaults to DontCloseHandle, so file.close() at 652 leaves the
    // descriptor open.
    if (!file.open(plain.fd(), QIODevice::ReadOnly)) {
        ErrText = QStringLiteral("[%1] %2 in line: %3")
                      .arg(int(file.error()))
                      .arg(file.errorString())
                      .arg(1);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it managed to read, so a failed read is detected only through
    // error(); "line: 2" marks the read, "line: 1" the opening.
    if (file.error() != QFileDevice::NoError) {
        ErrText = QStringLiteral("[%1] %2 in line: %3")
                      .arg(int(file.error()))
                      .arg(file.errorString())
                      .arg(2);
        return false;
    }
    file.close();
    // Replaces any earlier tips. Starting from CurrentTip 0, sequential order shows tip 1; random
    // order can show any tip first.
    Tips = splitTips(bytes);
    NextTip();
    return true;
}

void frmTip::DisplayCurrentTip()
{
    // An out-of-range CurrentTip leaves the label showing its previous text.
    if (Tips.isEmpty() || CurrentTip < 1 || CurrentTip > Tips.size())
        return;
    lblTipText->setText(Tips.at(CurrentTip - 1));
}

void frmTip::NextTip()
{
    if (Tips.isEmpty())
        return;
    if (ShowTipsAtRandom) {
        // bounded(n) gives 0..n-1, so CurrentTip falls in 1..n; the same tip can come up twice in
        // a row.
        CurrentTip = int(m_random.bounded(int(Tips.size()))) + 1;
    } else {
        ++CurrentTip;
        // Wraps around: with 3 tips, Next from tip 3 shows tip 1.
        if (CurrentTip > Tips.size())
            CurrentTip = 1;
    }
    DisplayCurrentTip();
}

void frmTip::PreviousTip()
{
    if (Tips.isEmpty())
        return;
    if (ShowTipsAtRandom) {
        // Random order has no way back.
        CurrentTip = int(m_random.bounded(int(Tips.size()))) + 1;
    } else {
        --CurrentTip;
        // Wraps around: Previous from tip 1 shows the last tip.
        if (CurrentTip < 1)
            CurrentTip = int(Tips.size());
    }
    DisplayCurrentTip();
}

void frmTip::chkLoadTipsAtStartup_Click()
{
    // Step 1 covers reading the box and enabling the random box; step 2 covers writing the
    // setting. ShowTipsAtStartup changes only after the write succeeds.
    int currentStep = 1;
    try {
        const bool on = chkLoadTipsAtStartup->isChecked();
        // With tips off at start-up, the random order choice is disabled.
        chkShowTipsAtRandom->setEnabled(on);
        currentStep = 2;
        SettingsStore::writeBool(kSettings, QStringLiteral("ShowTipsAtStartup"), on);
        ShowTipsAtStartup = on;
    } catch (const std::exception& e) {
        const StepFailure f = failureOf(e, currentStep);
        msgBox(LoadResStringEx(10210, {{QStringLiteral("|1"), f.number},
                                       {QStringLiteral("|2"), f.description},
                                       {QStringLiteral("|3"), f.step}}),
               MsgIcon::Exclamation);
    }
}

void frmTip::chkShowTipsAtRandom_Click()
{
    try {
        const bool on = chkShowTipsAtRandom->isChecked();
        SettingsStore::writeBool(kSettings, QStringLiteral("ShowTipsAtRandom"), on);
        // Updated only after the setting is written; on failure the order in use stays as it was,
        // even though the box shows the new state.
        ShowTipsAtRandom = on;
    } catch (const std::exception& e) {
        const StepFailure f = failureOf(e, 1);
        msgBox(LoadResStringEx(10211, {{QStringLiteral("|1"), f.number},
                                       {QStringLiteral("|2"), f.description},
                                       {QStringLiteral("|3"), f.step}}),
               MsgIcon::Exclamation);
    }
}

void frmTip::showLabelText(const QString& text)
{
    // The stored texts break lines the Windows way; a label needs plain line feeds.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblTipText->setText(shown);
}
