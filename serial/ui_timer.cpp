#include "ui_timer.h"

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

void UiTimer::apply() {
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}
