// The forum panel ("股吧") of a security: the threads the forum server lists
// for its code, a header with the forum's two links, a thread or a new topic
// in a web dialog (the list is fetched again after either closes).
#pragma once

#include "shell/frames/QxBaseFrame.h"
#include "web/logic/WebRules.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>

class QNetworkAccessManager;
class QNetworkReply;

class TStockBarFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TStockBarFrame(QWidget* AOwner = nullptr);

    static constexpr int kMaxRows = 40;
    static constexpr int kRowHeight = 22;
    static constexpr int kHeaderHeight = 24;

    // Shows the forum of a security (full code or code); fetches its list.
    void mSetCode(const QString& code);
    void mAskList();

    QList<web::TStockBarTitle> mStockBarTitles;
    QString mstrCode804;               // the code without market letters
    int miSelected = -1;

    // Addresses on the forum server.
    QString mListUrl() const;
    QString mThreadUrl(const web::TStockBarTitle& t) const;
    QString mNewTopicUrl() const;
    QString mForumHome() const;
    // The rows' and the header labels' places (for tests and clicks).
    QRect mRowRect(int row) const;
    QRect mHeaderLabelRect(int label) const;   // 0 发布时间 … 7 最新回复时间
    bool mShowsEmptyHint() const { return FLoaded && mStockBarTitles.isEmpty(); }

    // Opens a web dialog (caption, address, size) and waits for it to close;
    // the program's one is the shell's web dialog.
    std::function<void(const QString&, const QString&, QSize)> FOnWebDialog;

signals:
    void listChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void onReply(QNetworkReply* r, const QString& code);
    void openDialog(const QString& caption, const QString& url, QSize size);
    QString forumRoot() const;
    QString escapedUser() const;

    QNetworkAccessManager* FNet = nullptr;
    QPointer<QNetworkReply> FPending;
    QString FRowsCode;                 // whose rows are shown
    bool FLoaded = false;
};
