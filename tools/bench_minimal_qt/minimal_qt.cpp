// SPDX-License-Identifier: MIT
// The smallest Qt Widgets program with a window: the start-up and memory
// figures of the chat program are set beside this one's. Its window shows a
// line of text, as every window of the chat program does, so that it pays for
// the fonts too; with --no-text it shows an empty window (no font is loaded).

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

#include "tools/bench_minimal_qt/shown_reporter.h"

int main(int argc, char** argv) {
    const bool withText = !(argc > 1 && std::strcmp(argv[1], "--no-text") == 0);
    QApplication app(argc, argv);
    bench::ReportFirstExpose();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(400, 300);
    if (withText) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Listening for connection"), &window));
    }
    window.show();
    return QApplication::exec();
}
