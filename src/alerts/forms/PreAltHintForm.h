// "个股预警": the notice window at the main window's bottom right. A list of
// the fired alerts (time, security, message), oldest first, with a clear
// button; arrow keys and the wheel move the selection, a double-click opens
// the notice's security.
//
// API
//   TPreAltHintForm(owner, caption)   always on top; closing only hides it
//   mUpdateDate(notices)              refills the list, the newest in view
//   mOnOpen                           called with the double-clicked notice
//   mOnClear                          the clear button (the owner empties the
//                                     notices and refills)
//   mMoveSelection(delta)             the keys' and the wheel's step
#pragma once

#include "net/UserData.h"
#include "shell/dialogs/QxDialogs.h"

#include <QPoint>

#include <functional>
#include <optional>

class QPushButton;
class TQxListView;

class TPreAltHintForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TPreAltHintForm(QWidget* AOwner, const QString& ACaption);

    void mUpdateDate(const QList<TPreAlertNotice>& ANotices);
    // Where the window's top left goes whenever it is shown (the owner's
    // bottom right corner); without it the window is centred on its owner.
    void mPlaceAt(const QPoint& ATopLeft);
    void mMoveSelection(int ADelta);
    const QList<TPreAlertNotice>& mNotices() const { return FNotices; }

    std::function<void(const TPreAlertNotice&)> mOnOpen;
    std::function<void()> mOnClear;

    TQxListView* mList = nullptr;
    QPushButton* btnClear = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void mOnSelectClick();

    void mKeepNewestInView();

    QList<TPreAlertNotice> FNotices;
    std::optional<QPoint> FPlace;
};
