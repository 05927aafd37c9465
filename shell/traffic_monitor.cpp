#include "shell/traffic_monitor.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

TrafficMonitor::TrafficMonitor(QPlainTextEdit* box) : box_(box) {
    // One block more than the lines kept: the empty block after the last line end.
    box_->setMaximumBlockCount(kMaxLines + 1);
    box_->setUndoRedoEnabled(false);
}

void TrafficMonitor::AppendMonitor(const QString& line) {
    QString text = line;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text += QLatin1Char('\n');
    // Inserting at the end costs the same however much the box holds.
    QTextCursor cursor(box_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    box_->setTextCursor(cursor);
    box_->ensureCursorVisible();
}

void TrafficMonitor::Clear() {
    box_->setPlainText(QStringLiteral(" "));
}

QString TrafficMonitor::Text() const {
    return box_->toPlainText();
}
