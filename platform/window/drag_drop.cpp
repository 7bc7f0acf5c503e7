// SPDX-License-Identifier: MIT
// Drag and drop of local files (text/uri-list): files dropped on a control,
// and a file dragged out of one. Other drags (plain text) keep the control's
// own behaviour.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "platform/window/internal.h"

namespace win {
namespace detail {
namespace {

// Intercepts Qt drag and mouse events through event filters installed on a control. A DropFilter
// pulls the local paths out of a drag, asks the check whether they are welcome and hands them to
// the handler on the drop. A DragSourceFilter watches the left button and runs its callback when
// the pointer has moved far enough; such a callback can call DragFileOut. BeginDragOut and
// DropFiles drive the same filters without a pointer, so they must address the same EventTarget
// widget the filters were installed on.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

// Where drag and mouse events of a control arrive: the viewport of a scroll area.
QWidget* EventTarget(QWidget* w) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
    return w;
}

class DropFilter : public QObject {
public:
    DropFilter(DropCheck check, DropHandler handler, QObject* parent)
        : QObject(parent), check_(std::move(check)), handler_(std::move(handler)) {}

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(e);
                const std::vector<std::string> paths = LocalFiles(drag->mimeData());
                if (paths.empty()) return false;  // not files: the control's own handling
                // Without a check no file is accepted.
                if (check_ && check_(paths)) {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                } else {
                    drag->ignore();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(e);
                const std::vector<std::string> paths = LocalFiles(drop->mimeData());
                if (paths.empty()) return false;
                // The check is asked again at the drop, so the handler runs only for paths
                // accepted at that moment.
                if (!check_ || !check_(paths)) {
                    drop->ignore();
                    return true;
                }
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                // Stays in force until the handler returns, so that it sees the modifiers of the
                // drop itself.
                ScopedKeyState keys(ModsFromQt(drop->modifiers()));
                if (handler_) handler_(paths);
                return true;
            }
            default:
                return false;
        }
    }

private:
    DropCheck check_;
    DropHandler handler_;
};

class DragSourceFilter : public QObject {
public:
    DragSourceFilter(std::function<void()> onBegin, QObject* parent)
        : QObject(parent), onBegin_(std::move(onBegin)) {}

    void Begin() {
        if (onBegin_) onBegin_();
    }

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            // Presses and releases are passed on, so a plain click still selects in the control.
            pressed_ = m->button() == Qt::LeftButton;
            start_ = m->position().toPoint();
            return false;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            pressed_ = false;
            return false;
        }
        if (e->type() == QEvent::MouseMove && pressed_) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The release went elsewhere; without this a later move with no button held could
            // start a drag.
            if (!(m->buttons() & Qt::LeftButton)) {
                pressed_ = false;
                return false;
            }
            // With a start distance of 10, a move from (10, 10) to (16, 13) adds up to 6 + 3 = 9
            // and is still a click; (17, 13) starts the drag.
            if ((m->position().toPoint() - start_).manhattanLength() < QApplication::startDragDistance())
                return false;
            // Cleared before the callback, because a drag run inside it has its own event loop;
            // one press starts at most one drag.
            pressed_ = false;
            SetKeyState(ModsFromQt(m->modifiers()));
            Begin();
            return true;  // the drag is ours, not a text selection
        }
        return false;
    }

private:
    std::function<void()> onBegin_;
    bool pressed_ = false;
    QPoint start_;
};

}  // namespace
}  // namespace detail

using namespace detail;

void AcceptFileDrops(Hwnd dialog, int id, DropCheck canDrop, DropHandler onDrop) {
    OnGuiVoid([&] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c) return;
        QWidget* target = EventTarget(c->widget);
        c->widget->setAcceptDrops(true);
        // On a scroll area the drag events arrive at the viewport, so that widget needs the
        // setting as well.
        target->setAcceptDrops(true);
        // The filter is a child of the widget it watches and goes away with it.
        target->installEventFilter(new DropFilter(std::move(canDrop), std::move(onDrop), target));
    });
}

void SetDragSource(Hwnd dialog, int id, std::function<void()> onBeginDrag) {
    OnGuiVoid([&] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c) return;
        QWidget* target = EventTarget(c->widget);
        target->installEventFilter(new DragSourceFilter(std::move(onBeginDrag), target));
    });
}

bool DragFileOut(Hwnd dialog, int id, const std::string& path, int iconId) {
    return OnGui<bool>([&] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c || path.empty()) return false;
        // Qt takes over the QDrag and, through setMimeData, the data, so neither is deleted here.
        auto* drag = new QDrag(c->widget);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)))});
        drag->setMimeData(data);
        const std::string icon = IconPath(iconId);
        if (!icon.empty())
            drag->setPixmap(QIcon(QFile::decodeName(QByteArray::fromStdString(icon))).pixmap(32, 32));
        // Blocks until the drag ends; a cancelled or refused drag yields IgnoreAction and so
        // false.
        const Qt::DropAction done = drag->exec(Qt::CopyAction, Qt::CopyAction);
        return done != Qt::IgnoreAction;
    });
}

bool BeginDragOut(Hwnd dialog, int id) {
    return OnGui<bool>([&] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c || !c->widget->isEnabled()) return false;
        for (QObject* child : EventTarget(c->widget)->children()) {
            // dynamic_cast, since DragSourceFilter has no Q_OBJECT and qobject_cast could not tell
            // it apart. It is found here because SetDragSource made it a child of the target.
            if (auto* source = dynamic_cast<DragSourceFilter*>(child)) {
                source->Begin();
                return true;
            }
        }
        return false;
    });
}

bool DropFiles(Hwnd dialog, int id, const std::vector<std::string>& paths, std::uint32_t mods) {
    return OnGui<bool>([&] {
        const WindowPtr c = ControlRecord(dialog, id);
        if (!c || !c->widget->isEnabled()) return false;
        QWidget* target = EventTarget(c->widget);
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& p : paths)
            urls.append(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(p))));
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        const Qt::KeyboardModifiers modifiers = QtFromMods(mods);
        ScopedKeyState keys(mods);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(target, &enter);
        // As in a real drag, a drop follows only an accepted enter; a refused one is closed with a
        // leave event.
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(target, &leave);
            return false;
        }
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    });
}

}  // namespace win
