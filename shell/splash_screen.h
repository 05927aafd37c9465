// frmSplash: the picture window shown first. A 100 ms countdown shows the main window
// at its 15th tick and closes the splash at its 20th; a click on the picture closes it.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class UiTimer;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kShowMainTick = 15;
    static constexpr int kCloseTick = 20;

    using ShellOpenFn =
        std::function<void(const QString& file, const QString& directory, int showCommand)>;

    explicit frmSplash(QWidget* parent = nullptr);

    // Run at the 15th tick: shows the main window, its load included.
    void setShowMainWindow(std::function<void()> show) { showMainWindow_ = std::move(show); }
    // Defaults to ModOpenFile::ShellOpen.
    void setShellOpen(ShellOpenFn open) { shellOpen_ = std::move(open); }

    int tickCount() const { return tickCount_; }
    const QImage& picture() const { return picture_; }

    // True from program start until the splash shows the main window; while it is true
    // an activation lets the countdown run.
    bool SplashActive = false;

    UiTimer* Timer1;
    QGroupBox* Frame1;
    QLabel* Label1;
    QLabel* labURL;

    void Form_Load();
    void Form_Activate();
    void Form_Click();
    void Timer1_Timer();
    void labURL_Click();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool OnPicture(const QPoint& pos) const;
    bool ActivatedByUser() const;
    void SetLinkColour(const QColor& colour);

    QImage picture_;
    int tickCount_ = 0;
    bool showingMain_ = false;
    bool pressedOnPicture_ = false;
    // Whether the program's last active window other than the splash was a form (not a
    // message box); true while there was none.
    bool lastOtherActiveWasForm_ = true;
    std::function<void()> showMainWindow_;
    ShellOpenFn shellOpen_;
};
