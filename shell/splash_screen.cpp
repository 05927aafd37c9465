#include "shell/splash_screen.h"

#include "serial/ui_timer.h"
#include "shell/caption_frame.h"
#include "shell/maker_info.h"
#include "shell/open_file.h"
#include "shell/ui_helpers.h"
#include "shell/window_hints.h"
#include "shell/window_place.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

using ui::Place;

namespace {
constexpr int kClientWidth = 801;
constexpr int kClientHeight = 712;

QFont LabelFont() {
    return ui::SongFont(9);
}

// A tool window has no task-bar button. On X11, though, Qt makes a tool window transient
// for the whole program, and window managers then keep it above the main window; there
// the splash is an ordinary window that asks the task bar to skip it.
Qt::WindowFlags SplashFlags() {
    return (window_hints::OnX11() ? Qt::Window : Qt::Tool) | Qt::FramelessWindowHint;
}
} // namespace

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, SplashFlags()), shellOpen_(&ModOpenFile::ShellOpen) {
    // Its close can end the program, as a tool window too.
    setAttribute(Qt::WA_QuitOnClose, true);
    if (window_hints::OnX11()) {
        winId();
        window_hints::SkipTaskbar(this);
    }
    setWindowTitle(QStringLiteral("Form1"));
    setFixedSize(kClientWidth, kClientHeight);
    picture_.load(QStringLiteral(":/splash.jpg"));

    Timer1 = new UiTimer(this, false, kTickMs);
    connect(Timer1, &UiTimer::Tick, this, &frmSplash::Timer1_Timer);

    Frame1 = new CaptionFrame(tr("版权信息"), this);
    Place(Frame1, 0, 9630, 12030, 1005);
    Frame1->setMouseTracking(true);
    Frame1->installEventFilter(this);

    Label1 = new QLabel(Frame1);
    Label1->setFont(LabelFont());
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Place(Label1, 135, 270, 7260, 285);

    labURL = new QLabel(QString::fromUtf8(maker::kWebAddress), Frame1);
    labURL->setFont(LabelFont());
    labURL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(labURL, 5190, 540, 2160, 180);
    labURL->adjustSize();
    labURL->setMouseTracking(true);
    labURL->installEventFilter(this);

    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* active) {
        if (active && active != windowHandle())
            lastOtherActiveWasForm_ = active->type() == Qt::Window;
    });

    Form_Load();
    window_place::OnScreen(*this);
}

void frmSplash::Form_Load() {
    Label1->setText(tr("TM60 温度变送模块调试软件 ") + QString::fromUtf8(maker::kCompanyName) +
                    QStringLiteral(" ") + QString::fromUtf8(maker::kVersion));
}

void frmSplash::Form_Activate() {
    Timer1->setEnabled(SplashActive);
}

void frmSplash::Timer1_Timer() {
    // The main window's load runs inside the 15th tick and may wait on a message box,
    // whose loop keeps the timer ticking; the count holds until the load has ended.
    if (showingMain_)
        return;
    ++tickCount_;
    if (tickCount_ == kShowMainTick) {
        SplashActive = false;
        showingMain_ = true;
        if (showMainWindow_)
            showMainWindow_();
        showingMain_ = false;
    } else if (tickCount_ == kCloseTick) {
        Timer1->setEnabled(false);
        tickCount_ = 0;
        close();
    }
}

void frmSplash::Form_Click() {
    Timer1->setEnabled(false);
    close();
}

void frmSplash::labURL_Click() {
    if (shellOpen_)
        shellOpen_(labURL->text(), QString(), ModOpenFile::kShowNoActivate);
}

// Focus comes back to the splash by itself when a message box of the program closes,
// the warning of the main window's load among them: that is no activation. Only a move
// from one of the program's windows, or from outside it, is.
bool frmSplash::ActivatedByUser() const {
    return lastOtherActiveWasForm_;
}

bool frmSplash::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && ActivatedByUser())
        Form_Activate();
    return QWidget::event(e);
}

void frmSplash::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The first display counts as an activation even where the platform reports none.
    if (!e->spontaneous())
        Form_Activate();
}

void frmSplash::paintEvent(QPaintEvent* e) {
    (void)e;
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

// Presses on the frame and its labels reach the window too; they are no click on it.
bool frmSplash::OnPicture(const QPoint& pos) const {
    return rect().contains(pos) && !Frame1->geometry().contains(pos);
}

void frmSplash::mousePressEvent(QMouseEvent* e) {
    pressedOnPicture_ = e->button() == Qt::LeftButton && OnPicture(e->position().toPoint());
    QWidget::mousePressEvent(e);
}

void frmSplash::mouseReleaseEvent(QMouseEvent* e) {
    const bool click =
        pressedOnPicture_ && e->button() == Qt::LeftButton && OnPicture(e->position().toPoint());
    pressedOnPicture_ = false;
    if (click)
        Form_Click();
    else
        QWidget::mouseReleaseEvent(e);
}

void frmSplash::SetLinkColour(const QColor& colour) {
    QPalette pal = labURL->palette();
    pal.setColor(QPalette::WindowText, colour);
    labURL->setPalette(pal);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* e) {
    if (watched == labURL) {
        if (e->type() == QEvent::MouseMove) {
            SetLinkColour(QColor(0, 0, 255));
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
            labURL->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            labURL_Click();
            return true;
        }
    } else if (watched == Frame1 && e->type() == QEvent::MouseMove) {
        // Only the frame's free area: pointer-only moves over Label1 stop there.
        SetLinkColour(QColor(0, 0, 0));
    }
    return QWidget::eventFilter(watched, e);
}
