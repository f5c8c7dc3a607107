// The one application event filter of the main window: every key press and
// every mouse button, move and wheel of the program passes here before any
// control sees it, so that typing opens the keyboard wizard anywhere, the
// global keys work whatever has the focus, and the chart pages receive the
// mouse in screen coordinates even over their child controls.
//
// A key or mouse event that a control leaves unaccepted is offered to its
// parents as well; the filter decides once per event, at its first
// receiver.
//
// API
//   TInputFilter(target)     installs itself on the application; the target
//                            decides (TInputTarget)
//   IsTextInput(w)           a widget that takes typed text
//   IsWebContent(w)          a widget inside embedded web content
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

// Who decides: true swallows the event.
class TInputTarget {
public:
    virtual ~TInputTarget() = default;
    virtual bool mFilterKeyPress(QObject* receiver, QKeyEvent* e) = 0;
    virtual bool mFilterMouse(QObject* receiver, QMouseEvent* e) = 0;
    virtual bool mFilterWheel(QObject* receiver, QWheelEvent* e) = 0;
};

bool IsTextInput(const QWidget* w);
bool IsWebContent(const QWidget* w);

class TInputFilter : public QObject {
public:
    explicit TInputFilter(TInputTarget& target, QObject* parent = nullptr);
    ~TInputFilter() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool seenBefore(QObject* o, QEvent* e);

    TInputTarget& FTarget;
    // The event being offered up the parent chain and where it started.
    const QEvent* FLastEvent = nullptr;
    QPointer<QObject> FLastReceiver;
    int FLastType = 0;
    quint64 FLastStamp = 0;
    QPoint FLastGlobal;
};
