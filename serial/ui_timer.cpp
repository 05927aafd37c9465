#include "serial/ui_timer.h"

UiTimer::UiTimer(QObject* parent, bool enabled, int intervalMs)
    : QObject(parent), enabled_(enabled), interval_(intervalMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &UiTimer::Tick);
    apply();
}

void UiTimer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    apply();
}

void UiTimer::setInterval(int ms) {
    interval_ = ms;
    apply();
}

void UiTimer::setDrivenExternally(bool on) {
    external_ = on;
    apply();
}

void UiTimer::apply() {
    const bool counting = enabled_ && interval_ > 0;
    if (counting && !external_)
        timer_.start(interval_);
    else
        timer_.stop();
    if (counting)
        emit Started();
}
