// A user-interface timer with an enabled flag and an interval. An interval of 0
// never ticks (a bare QTimer would fire on every event-loop pass); setting the
// interval of a running timer restarts its countdown.
#pragma once

#include <QObject>
#include <QTimer>

class UiTimer : public QObject {
    Q_OBJECT
public:
    explicit UiTimer(QObject* parent = nullptr, bool enabled = false, int intervalMs = 0);

    bool enabled() const { return enabled_; }
    int interval() const { return interval_; }
    void setEnabled(bool on);
    void setInterval(int ms);
    void stop() { setEnabled(false); }
    void start() { setEnabled(true); }

    // Delivers one tick now, as the countdown would; for tests and replays.
    void deliverTick() { emit Tick(); }
    // Driven from outside: the flag and interval behave as usual, but only deliverTick
    // makes the timer tick, so a replay keeps its own time even inside processEvents.
    void setDrivenExternally(bool on);

signals:
    void Tick();
    // A countdown of interval() ms has just begun.
    void Started();

private:
    void apply();

    QTimer timer_;
    bool enabled_;
    int interval_;
    bool external_ = false;
};
