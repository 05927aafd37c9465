// Waiting in the event loop for a condition, with a deadline.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

// Spins the event loop until pred() holds or `ms` pass.
template <typename Pred> bool WaitUntil(Pred pred, int ms) {
    QDeadlineTimer deadline(ms);
    // Sleeps in the event loop between checks instead of spinning, so the waiting test
    // costs no CPU of its own.
    QTimer wake;
    wake.start(5);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
