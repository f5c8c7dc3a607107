#include "shell/InputFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

bool IsTextInput(const QWidget* w)
{
    if (!w) return false;
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return !t->isReadOnly();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return !p->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(w)) return true;
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->isEditable();
    // The viewport of a text edit holds the focus on some platforms.
    if (w->parentWidget() && (qobject_cast<const QTextEdit*>(w->parentWidget())
                              || qobject_cast<const QPlainTextEdit*>(w->parentWidget())))
        return IsTextInput(w->parentWidget());
    return false;
}

bool IsWebContent(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w->inherits("QWebEngineView")) return true;
    return false;
}

TInputFilter::TInputFilter(TInputTarget& target, QObject* parent) : QObject(parent), FTarget(target)
{
    qApp->installEventFilter(this);
}

TInputFilter::~TInputFilter()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool TInputFilter::seenBefore(QObject* o, QEvent* e)
{
    auto* last = qobject_cast<QWidget*>(FLastReceiver.data());
    auto* now = static_cast<QWidget*>(o);
    // Offered again means offered to a parent of the first receiver.
    if (!last || now == last || !now->isAncestorOf(last) || int(e->type()) != FLastType) return false;
    if (e->type() == QEvent::KeyPress)
        return e == FLastEvent && static_cast<QKeyEvent*>(e)->timestamp() == FLastStamp;
    auto* pe = static_cast<QSinglePointEvent*>(e);
    return pe->timestamp() == FLastStamp && pe->globalPosition().toPoint() == FLastGlobal;
}

// The application filter is offered every object, including the browser
// engine's internal items, whose type information the engine's library does
// not export: the runtime type check of a sanitizer build cannot verify them
// and reports a false mismatch, so it is left out of this one function.
#if defined(__GNUC__)
__attribute__((no_sanitize("vptr")))
#endif
bool TInputFilter::eventFilter(QObject* o, QEvent* e)
{
    if (!o->isWidgetType()) return false;
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        if (seenBefore(o, e)) return false;
        FLastEvent = e;
        FLastReceiver = o;
        FLastType = int(e->type());
        if (e->type() == QEvent::KeyPress) {
            FLastStamp = static_cast<QKeyEvent*>(e)->timestamp();
            return FTarget.mFilterKeyPress(o, static_cast<QKeyEvent*>(e));
        }
        auto* pe = static_cast<QSinglePointEvent*>(e);
        FLastStamp = pe->timestamp();
        FLastGlobal = pe->globalPosition().toPoint();
        if (e->type() == QEvent::Wheel) return FTarget.mFilterWheel(o, static_cast<QWheelEvent*>(e));
        return FTarget.mFilterMouse(o, static_cast<QMouseEvent*>(e));
    }
    case QEvent::KeyRelease:
        // A press is over once its key is released: the next press is new
        // even when it reuses the same memory.
        FLastEvent = nullptr;
        FLastReceiver = nullptr;
        FLastType = 0;
        return false;
    default: return false;
    }
}
