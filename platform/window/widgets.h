// SPDX-License-Identifier: MIT
#pragma once
// The Qt widgets behind dialogs, frames and the controls that need behaviour
// of their own. Internal to the window layer.

#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>

#include "platform/window/window.h"

namespace win::detail {

// A dialog: either a top-level window or the client of a frame. Controls sit
// on it at fixed positions, anchored at the bottom-left corner as in the
// programs' own coordinates.
class DialogWidget : public QWidget {
public:
    DialogWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}
    Hwnd hwnd = NoWindow;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool dragging_ = false;
    QPoint dragOffset_;  // pointer position minus the frame's position
};

// A frame: title bar, optional menu bar, and a dialog as its client.
class FrameWidget : public QWidget {
public:
    FrameWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}
    Hwnd hwnd = NoWindow;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
};

// Multi-line entry with a character limit that typing, pasting and dropping respect.
class MleWidget : public QPlainTextEdit {
public:
    explicit MleWidget(QWidget* parent) : QPlainTextEdit(parent) {}
    int limit = 0;                    // 0 = none
    std::uint64_t linesAppended = 0;  // by MleAppendLine
    // Characters that may still be added when `replaced` characters go away.
    int Room(int replaced) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
};

// List box: Enter on the current item reports like a double click.
class ListWidget : public QListWidget {
public:
    explicit ListWidget(QWidget* parent) : QListWidget(parent) {}
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace win::detail
