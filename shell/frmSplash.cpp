#include "shell/frmSplash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include "shell/core/Prompter.h"
#include "shell/core/Twips.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QSvgRenderer>
#include <QTimer>

namespace {

QPointer<frmSplash>& theSplash()
{
    static QPointer<frmSplash> splash;
    return splash;
}

// The picture's size in pixels.
constexpr int kPictureWidth = 300;
constexpr int kPictureHeight = 412;

} // namespace

frmSplash* frmSplash::instance()
{
    return theSplash().data();
}

frmSplash* frmSplash::Load(QWidget* owner)
{
    if (!theSplash())
        theSplash() = new frmSplash(owner);
    return theSplash().data();
}

void frmSplash::DistroySplashForm()
{
    frmSplash* splash = theSplash().data();
    if (!splash)
        return;
    theSplash() = nullptr;
    splash->Timer1->stop();
    // Leaves a modal exec() of the About box; the object goes once control is back
    // in the event loop.
    splash->done(QDialog::Rejected);
    splash->hide();
    splash->deleteLater();
}

frmSplash* frmSplash::ShowSplash()
{
    frmSplash* splash = Load(nullptr);
    splash->show();
    // The window system maps a new window in its own time; until it has, a repaint
    // draws nothing, and the check that follows keeps the event loop away for as long
    // as it runs. Let the window come up and paint it before going on.
    QElapsedTimer waited;
    waited.start();
    while (!(splash->windowHandle() && splash->windowHandle()->isExposed()) &&
           waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return splash;
}

void frmSplash::ShowAbout(QWidget* owner)
{
    // Each About box is a fresh window.
    DistroySplashForm();
    frmSplash* about = Load(owner);
    about->setOpenedAsAbout(true);
    Prompter::instance().execDialog(about);
    DistroySplashForm();
}

QString frmSplash::versionText()
{
    const QStringList parts = QStringLiteral(DORVANEL_VERSION).split(QLatin1Char('.'));
    QStringList numbers;
    for (int i = 0; i < 3; ++i)
        numbers << QString::number(i < parts.size() ? parts[i].toInt() : 0);
    return numbers.join(QLatin1Char('.'));
}

frmSplash::frmSplash(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | (owner ? Qt::WindowFlags() : Qt::Tool))
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QString());
    setModal(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(0);
    connect(Timer1, &QTimer::timeout, this, [] { DistroySplashForm(); });

    for (int i = 0; i < 2; ++i) {
        Image1[i] = new QLabel(this);
        Image1[i]->setObjectName(QStringLiteral("Image1_%1").arg(i));
    }
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: #ffffff; background: transparent;"));
    Label1->resize(160, 20);

    Form_Load();
}

frmSplash::~frmSplash()
{
    if (theSplash().data() == this)
        theSplash() = nullptr;
}

void frmSplash::Form_Load()
{
    // Nothing here may stop the window from opening.
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(QColor(0x1f, 0x5f, 0x8b));
    QSvgRenderer renderer(QStringLiteral(":/pictures/splash301.svg"));
    if (renderer.isValid()) {
        QPainter painter(&picture);
        renderer.render(&painter, QRectF(0, 0, kPictureWidth, kPictureHeight));
    }
    Image1[0]->setPixmap(QPixmap::fromImage(picture));
    // Our window has no platform border to make up for: the picture fills it.
    Image1[0]->setGeometry(0, 0, kPictureWidth, kPictureHeight);
    Image1[1]->setGeometry(0, 0, 0, 0);

    setFixedSize(Image1[0]->width(), Image1[0]->height());

    Label1->setText(versionText());
    Label1->move(Twips::toPixels(200), Twips::toPixels(200));
    Label1->raise();

    // Centred over the owner, or on the screen.
    const QWidget* owner = parentWidget();
    QRect area;
    if (owner)
        area = owner->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void frmSplash::clicked()
{
    if (Timer1->interval() >= 1 || m_openedAsAbout)
        DistroySplashForm();
}

void frmSplash::armTimer(int ms)
{
    Timer1->setInterval(qMax(1, ms));
    Timer1->start();
}

void frmSplash::mouseReleaseEvent(QMouseEvent* event)
{
    // The images and the label pass their clicks on to the window.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clicked();
    QDialog::mouseReleaseEvent(event);
}
