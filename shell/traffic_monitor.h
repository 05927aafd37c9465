// The traffic monitor: a multi-line text box that only grows, one line at a time.
#pragma once

#include <QString>

class QPlainTextEdit;

class TrafficMonitor {
public:
    // The box keeps its last kMaxLines lines; older ones are dropped.
    static constexpr int kMaxLines = 20000;

    explicit TrafficMonitor(QPlainTextEdit* box);

    // Appends the line and a line end, and shows the last line. A CR LF inside the text
    // starts a new line.
    void AppendMonitor(const QString& line);
    // "CLR": the text becomes a single space.
    void Clear();
    QString Text() const;

private:
    QPlainTextEdit* box_;
};
