// Pushed information in the main window: the pop-up notice "系统消息" at the
// bottom right (its queue is the main window's), and the short-term wizard:
// the two labels at the end of the index bar and the window "短线精灵" with
// the movements of the day.
#pragma once

#include "net/UserData.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// One notice waiting to be shown.
struct TNoticeRec {
    QString strTitle;
    QString strContent;
    QString strURL;
    QString strImg;
    bool operator==(const TNoticeRec&) const = default;
};

// The waiting notices: first in, first out, at most kMax (the oldest go);
// a notice equal to one already waiting is not queued again.
class TNoticeQueue {
public:
    static constexpr int kMax = 50;
    bool mPush(const TNoticeRec& r);
    bool mTake(TNoticeRec& r);
    int mCount() const { return int(FList.size()); }

private:
    QList<TNoticeRec> FList;
};

// "系统消息": title and content (plain text, never markup from the server),
// "详情..." and a click on the content open the notice's page.
class TPopNoticeForm : public QDialog {
    Q_OBJECT
public:
    TPopNoticeForm(QWidget* AMainWindow, const TNoticeRec& ANotice);
    // Opens the notice's page (only an http or https address).
    std::function<void(const QString& url)> FOnDetail;
    QString mTitle() const;
    QString mContent() const;
    void mOpenDetail();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void placeAtCorner();
    TNoticeRec FNotice;
    QLabel* lblTitle = nullptr;
    QLabel* lblContent = nullptr;
};

// The two labels at the right of the index bar: the last movement's name
// and kind, and its value, in the kind's colour.
class TShortWizLabels : public QWidget {
    Q_OBJECT
public:
    explicit TShortWizLabels(QWidget* parent = nullptr);
    void mShow(const TShortNotice& n);
    QString mWizardText() const;
    QString mDataText() const;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    QLabel* DXWizardLabel = nullptr;
    QLabel* DXDataLabel = nullptr;
};

// "短线精灵": one row per movement (time, name, kind, value in its colour);
// a double click opens the security's K-line page.
class TShortWizForm : public QDialog {
    Q_OBJECT
public:
    explicit TShortWizForm(QWidget* AMainWindow);
    static constexpr int kRowHeight = 22;
    void mUpdateDate(const QList<TShortNotice>& AList);
    int mRowCount() const { return int(FRows.size()); }
    QStringList mRowTexts(int row) const;
    int miSelected = -1;
    std::function<void(const TShortNotice&)> FOnOpen;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QList<TShortNotice> FRows;
};
