// The window's lists and frames as a user meets them: the wheel over a list, and the
// frame borders around the controls placed just below their captions.
#include "shell/binding_check.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

namespace {

class Controls : public WindowFixture {
protected:
    // One notch of the wheel turned towards the user, over the middle of the list.
    static void WheelDown(QComboBox* list) {
        const QPointF at(list->width() / 2.0, list->height() / 2.0);
        QWheelEvent e(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
    }
};

TEST_F(Controls, TheWheelOverAnUnfocusedListPicksNothing) {
    lib.openable = {1};
    frmMain& w = Load();
    w.ui().MODEL_X->setCurrentIndex(2);
    w.MODEL_X_Click();
    ASSERT_EQ(w.ui().sensor_TYPE->count(), 5);
    w.ui().Slaveaddr->setFocus();
    for (QComboBox* list : {w.ui().MODEL_X, w.ui().Combt, w.ui().Parity, w.ui().StopBit, w.ui().bt,
                            w.ui().usart_PS}) {
        SCOPED_TRACE(list->objectName().toStdString());
        const int before = list->currentIndex();
        WheelDown(list);
        EXPECT_EQ(list->currentIndex(), before);
    }
    EXPECT_EQ(w.ui().sensor_TYPE->count(), 5) << "no profile was applied";
}

TEST_F(Controls, TheWheelOverTheFocusedListPicksAndAppliesTheProfile) {
    lib.openable = {1};
    frmMain& w = Load();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ui().MODEL_X->setCurrentIndex(2);
    w.MODEL_X_Click();
    w.ui().MODEL_X->setFocus();
    ASSERT_TRUE(w.ui().MODEL_X->hasFocus());
    WheelDown(w.ui().MODEL_X);
    EXPECT_EQ(w.ui().MODEL_X->currentIndex(), 3);
    EXPECT_EQ(w.ui().sensor_TYPE->count(), 2) << "the TM60P profile";
    EXPECT_FALSE(w.ui().temp_High->isEnabled());
}

TEST_F(Controls, TheWheelDoesNotTakeTheFocus) {
    lib.openable = {1};
    frmMain& w = Load();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ui().Slaveaddr->setFocus();
    WheelDown(w.ui().Combt);
    EXPECT_TRUE(w.ui().Slaveaddr->hasFocus());
}

// The first row of pixels, from the top, where the frame paints its border, looked for
// right of the caption.
int BorderTop(QGroupBox* frame) {
    QImage image(frame->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    frame->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const int x = frame->width() - 4;
    const QRgb background = image.pixel(x, 0);
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != background)
            return y;
    return -1;
}

// The check the binding lines are compiled under: a row of the table, in the control that
// can show it.
TEST(BindingCheck, TakesARowOfTheTableInAControlThatShowsIt) {
    static_assert(shell::CanShow("ch1", false) && shell::CanShow("baud", true));
    EXPECT_FALSE(shell::CanShow("supply", false)) << "no such row";
    EXPECT_FALSE(shell::CanShow("", true)) << "no such row";
    EXPECT_FALSE(shell::CanShow("baud", false)) << "a code in a box";
    EXPECT_FALSE(shell::CanShow("ntc1", true)) << "a number in a list";
}

// The frames the lines of the window's controls make.
constexpr int kFrames = 0
#define FRAME(...) +1 // NOLINT(bugprone-macro-parentheses): a term of the sum
#include "shell/main_window_controls.h"
    ;

TEST_F(Controls, ControlsBelowACaptionSitInsideTheBorder) {
    frmMain& w = Load();
    const auto frames = w.findChildren<QGroupBox*>();
    ASSERT_EQ(frames.size(), kFrames) << "every frame of the window";
    // The described frames are among them; a frame added with a value is checked too.
    for (const char* name :
         {"Frame1", "Frame15", "Frame3", "Frame2", "Frame4", "Frame5", "Frame7", "Frame8",
          "Frame24", "Frame23", "Frame6", "Frame11", "Frame9", "Frame10"})
        EXPECT_TRUE(w.findChild<QGroupBox*>(name)) << name;
    for (QGroupBox* frame : frames) {
        SCOPED_TRACE(frame->title().toStdString());
        const int border = BorderTop(frame);
        ASSERT_GE(border, 0);
        EXPECT_LE(border, frame->fontMetrics().height()) << "the border meets the caption";
        for (QWidget* child :
             frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Controls placed at the very top sit on the frame's edge by design.
            if (child->y() == 0 || child->isHidden())
                continue;
            EXPECT_GT(child->y(), border + 1) << child->objectName().toStdString();
        }
    }
}

// At 120 and 144 dpi (a device pixel ratio of 1.25 and 1.5) each side of the etched
// border is one shadow line and one light line, as at 96 dpi; at 192 dpi both are two
// pixels thick. Counted across the middle row and down the middle column of the frame.
class FrameLines : public WindowFixture, public testing::WithParamInterface<double> {};

TEST_P(FrameLines, AreDrawnOnceOnEachSide) {
    frmMain& w = Load();
    QGroupBox* frame = w.findChildren<QGroupBox*>().first();
    const qreal ratio = GetParam();
    const int thick = ratio >= 2 ? 2 : 1;
    QImage image((QSizeF(frame->size()) * ratio).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    frame->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QRgb shadow = frame->palette().color(QPalette::Active, QPalette::Mid).rgb();
    const QRgb light = frame->palette().color(QPalette::Active, QPalette::Light).rgb();
    int row[2] = {0, 0};
    int column[2] = {0, 0};
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, image.height() * 2 / 3) | 0xFF000000u;
        row[0] += c == shadow;
        row[1] += c == light;
    }
    for (int y = 0; y < image.height(); ++y) {
        const QRgb c = image.pixel(image.width() * 2 / 3, y) | 0xFF000000u;
        column[0] += c == shadow;
        column[1] += c == light;
    }
    EXPECT_EQ(row[0], 2 * thick) << "shadow pixels across the frame";
    EXPECT_EQ(row[1], 2 * thick) << "light pixels across the frame";
    EXPECT_EQ(column[0], 2 * thick) << "shadow pixels down the frame";
    EXPECT_EQ(column[1], 2 * thick) << "light pixels down the frame";
}

INSTANTIATE_TEST_SUITE_P(Scales, FrameLines, testing::Values(1.0, 1.25, 1.5, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return "Ratio" + std::to_string(static_cast<int>(info.param * 100));
                         });

} // namespace
