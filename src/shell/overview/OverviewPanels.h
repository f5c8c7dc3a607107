// The panels of the overview pages: small intraday charts by tab, the
// top-movers quadrants of a market, the ranking list of one kind, the plate,
// futures and watch-list lists under their tabs, and the finance news.
// Each is a view frame: mSelect starts its requests and timer, mUnSelect
// stops them; the host routes the notifications.
#pragma once

#include "lists/variants/ListVariants.h"
#include "lists/widgets/QxListView.h"
#include "web/logic/NewsRules.h"
#include "shell/frames/QxBaseFrame.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class QLabel;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QToolButton;
class TTrendGraphicsFrame;

// A row of tab captions with an underline under the chosen one. Captions
// are as wide as their text plus 20 pixels, left to right.
class TOverviewTabRow : public QWidget {
    Q_OBJECT
public:
    explicit TOverviewTabRow(QWidget* AOwner);
    void SetCaptions(const QStringList& ACaptions);
    void SetCurrent(int AIndex);
    int Current() const { return miCurrent; }
    const QStringList& Captions() const { return mCaptions; }
    QRect TabRect(int AIndex) const;
    std::function<void(int)> FOnClick;
    static constexpr int kHeight = 22;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QStringList mCaptions;
    int miCurrent = -1;
};

// Index charts by tab ("name=code" lines); the shown index's chart is
// asked on selection and its quote every 5 s.
class TTrendGphGroupsFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TTrendGphGroupsFrame(QWidget* AOwner = nullptr);
    void mInitDefaults() override;
    void DoResize() override;
    void mSetCommodities(const QStringList& AList);
    void mSelectTab(int AIndex);
    void mSelect() override;
    void mUnSelect() override;
    void mDispDynaInfo(TCommodity* ACommodity) override;
    void mDispTrendInfo(TCommodity* ACommodity) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void tmrRequestTimer();

    TOverviewTabRow* Tabs() const { return mTabs; }
    QList<TCommodity*> mCmdtList;
    TCommodity* mSelectCmdt = nullptr;
    QString mSelectCmdtCode;
    TTrendGraphicsFrame* mTrendGphFrame = nullptr;
    QTimer tmrRequest;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void askShown();
    TOverviewTabRow* mTabs = nullptr;
    QStringList mNames;
};

// One ranking list drawn as rows of name, price and change.
QList<TItemContent> RankingRows(const QList<TCommodity*>& AList);

// The top movers of one market: gainers, losers, fastest risers and
// fastest fallers, ten each, asked every 5 s while selected.
class TMarketUpDownFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TMarketUpDownFrame(QWidget* AOwner = nullptr);
    void DoResize() override;
    void mSetRequestExchanger(const QString& APrefix);
    void mSelect() override;
    void mUnSelect() override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    // Answer for list AList (0 gainers, 1 losers, 2 fastest risers, 3 fastest fallers).
    void mDispList(int AList, const QList<TCommodity*>& ACommodities);
    void mRequest();

    QString mType;
    std::array<QList<TCommodity*>, 4> mLists;   // mCmdtUpList, mCmdtDownList, mCmdt5UpList, mCmdt5DownList
    std::array<TQxListView*, 4> mDrawersList{};
    QLabel* mTitle1 = nullptr;
    QLabel* mTitle2 = nullptr;
    QTimer tmrRequst;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void openRow(TQxListView* AView, const QList<TCommodity*>& AList);
};

// One ranking kind (1 … 9) of one set.
class TMarketUpDownFrame2 : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TMarketUpDownFrame2(QWidget* AOwner = nullptr, int AKind = 1);
    void DoResize() override;
    // The set and its short name: retitles and asks.
    void SetnTypeId(int ASetIndex, const QString& AShortName);
    void mSelect() override;
    void mUnSelect() override;
    void mRequest();
    void mDispList(const QList<TCommodity*>& AList);
    static QString KindTitle(int AKind);
    static TFieldID KindField(int AKind);
    static bool KindDescending(int AKind);

    int FDisType = 1;
    int FnTypeId = -1;
    QString FShortName;
    QList<TCommodity*> mList;
    TQxListView* mView = nullptr;
    QLabel* mTitle = nullptr;
    QTimer tmrRequst;
    // The host's tab-switch generation, carried in the request ids.
    std::function<int()> FGeneration;
};

// A tab row over a compact list: the plate rankings by class.
class TPlankFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TPlankFrame(QWidget* AOwner = nullptr);
    void mInitDefaults() override;
    void DoResize() override;
    void mChoose(int ATab);
    void mSelect() override;
    void mUnSelect() override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispPlankZDFB(TCommodity* comm) override;
    void mDispFundInfo(TCommodity* ACommodity) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    TOverviewTabRow* Tabs() const { return mTabs; }
    TIntePlateListFrame* mList = nullptr;

private:
    TOverviewTabRow* mTabs = nullptr;
};

// The futures lists by exchange ("股指期货" shows the set "中金期指").
class TFurtureFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TFurtureFrame(QWidget* AOwner = nullptr);
    void mInitDefaults() override;
    void DoResize() override;
    void mChoose(int ATab);
    void mSelect() override;
    void mUnSelect() override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    TOverviewTabRow* Tabs() const { return mTabs; }
    TInteFutureListFrame* mList = nullptr;

private:
    TOverviewTabRow* mTabs = nullptr;
};

// A watch-list group chosen from a drop-down; the group is kept by its id.
class TZiXuanFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TZiXuanFrame(QWidget* AOwner = nullptr);
    void mInitDefaults() override;
    void DoResize() override;
    void mChoose(int AIndex);
    void mSelect() override;
    void mUnSelect() override;
    void mDispZXList(int iZXIndex) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    // The groups changed ("编辑自选"): the menu is rebuilt and the group with
    // the kept id shown again (the first group when it is gone).
    void mGroupsChanged();
    void mRebuildMenu();
    int GroupId() const { return miGroupId; }
    // "编辑自选": the watch-list editor (set by the shell).
    std::function<void()> FOnEditGroups;
    QToolButton* mButton = nullptr;
    QLabel* mArrow = nullptr;      // the drop-down's arrow, after the caption
    QMenu* mMenu = nullptr;
    TInteZXListFrame* mList = nullptr;
    static constexpr int kCaptionLeft = 6;
    static constexpr int kArrowGap = 15;
    static constexpr int kArrowWidth = 12;

private:
    void setCaption(const QString& ACaption);
    int miGroupId = -1;
};

// The finance news by tab ("name=value" lines): titles from the news list
// address, fetched on the main thread, every 180 s while shown.
class TNewsFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TNewsFrame(QWidget* AOwner = nullptr);
    ~TNewsFrame() override;
    void DoResize() override;
    void mSetNews(const QStringList& AList);
    void mChoose(int ATab);
    void mSelect() override;
    void mUnSelect() override;
    void mMouseWheel(int WheelDelta) override;
    void tmrGetNewsTimer();
    // The reading link of a row (empty when none) and opening it (http/https only).
    QString RowLink(int ARow) const;
    bool mOpenRow(int ARow);

    TQxListView* mListView = nullptr;
    QLabel* mHint = nullptr;
    QList<QList<news::TNewsTitle>> mNewsTitles;
    QList<bool> mbInfoLoadeds;
    QStringList msLinks;
    QTimer tmrGetNews;
    // A transfer stops after this long.
    int miTransferTimeoutMs = 10000;
    QNetworkAccessManager* Network() const { return FNam; }

private:
    void fetch();
    void onReply(QNetworkReply* AReply, int ATab);
    void noContent(int ATab);
    void buildRows();
    TOverviewTabRow* mTabs = nullptr;
    QNetworkAccessManager* FNam = nullptr;
    QPointer<QNetworkReply> FReply;
};
