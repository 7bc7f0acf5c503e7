// SPDX-License-Identifier: MIT
#pragma once
// Writes "shown" on stdout when the first window of the program is exposed,
// that is once the event loop runs with a visible window on the screen.

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QWindow>
#include <cstdio>

namespace bench {

class ShownReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::instance()->removeEventFilter(this);
                deleteLater();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Call once the application object exists.
inline void ReportFirstExpose() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new ShownReporter(app));
}

}  // namespace bench
