// SPDX-License-Identifier: MIT
// The smallest Qt Widgets program with a window: the start-up and memory
// figures of the chat program are set beside this one's.

#include <QApplication>
#include <QWidget>

#include "tools/bench_minimal_qt/shown_reporter.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::ReportFirstExpose();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(400, 300);
    window.show();
    return QApplication::exec();
}
