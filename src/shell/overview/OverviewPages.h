// The overview pages: the integrated overview ("全景看盘", nine panels in a
// 3 × 3 grid), the hot plates (a plate ranking over the chosen plate's
// members) and the composite ranking (nine ranking kinds of one set, chosen
// by set tabs).
#pragma once

#include "shell/overview/OverviewPanels.h"

#include <array>

class QLabel;
class QMenu;

class TIntegrateFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TIntegrateFrame(QWidget* AOwner = nullptr);
    // The panels' pushes and timers stop with the page.
    void mBeforeFree() override { mStopData(); }

    void mInitDefaults() override;
    void DoResize() override;
    // Selects every panel (cells 0 … 8), which starts its requests.
    void mSetRequest();
    void mStopData() override;
    void mDispDynaInfo(TCommodity* ACommodity) override;
    void mDispTrendInfo(TCommodity* ACommodity) override;
    void mDispMarketUpDownInfo(uint16_t wReqID, const QList<TCommodity*>& AList) override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispPlankZDFB(TCommodity* comm) override;
    void mDispFundInfo(TCommodity* ACommodity) override;
    void mDispZXList(int iZXIndex) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void mMouseWheel(int WheelDelta) override;

    std::array<QWidget*, 9> mPanels{};
    std::array<QWidget*, 2> mHorShps{};
    std::array<QWidget*, 4> mVertShps{};
    TTrendGphGroupsFrame* mSHTrendGphs = nullptr;
    TTrendGphGroupsFrame* mSZTrendGphs = nullptr;
    TTrendGphGroupsFrame* mOtherTrendGphs = nullptr;
    TMarketUpDownFrame* mSHMarketUpDown = nullptr;
    TMarketUpDownFrame* mSZMarketUpDown = nullptr;
    TPlankFrame* mPlank = nullptr;
    TZiXuanFrame* mZiXuan = nullptr;
    TNewsFrame* mNews = nullptr;
    TFurtureFrame* mFurture = nullptr;
    // The nine panel frames in cell order.
    std::array<TQxBaseFrame*, 9> Frames() const;
};

class THotPlateFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit THotPlateFrame(QWidget* AOwner = nullptr);
    // The panels' pushes and timers stop with the page.
    void mBeforeFree() override { mStopData(); }

    void mInitDefaults() override;
    void DoResize() override;
    // A negative set index means "板块综合" (or, without it, the first plate
    // class); an index outside the set list is ignored.
    void mSetList(int iSetIdx, TFieldID eSortField, TSortType eSortType);
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispFundInfo(TCommodity* ACommodity) override;
    void mDispPlankZDFB(TCommodity* comm) override;
    void mStopData() override;
    void mMouseWheel(int WheelDelta) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;

    QWidget* pnlPlate = nullptr;
    QWidget* pnlStock = nullptr;
    TPlateListFrame* mPlateFram = nullptr;
    TPriceListFrame* mStockFram = nullptr;
    QLabel* mHint = nullptr;

private:
    TPriceListFrame* focused() const;
};

class TIntergrateFrame2 : public TQxBaseFrame {
    Q_OBJECT
public:
    struct TRankTab {
        int miSetIndex = -1;       // the set shown when the tab is chosen
        QString mShortName;        // its short name (the panels' title prefix)
        QLabel* mLabel = nullptr;
        // Every set of the tab with its short name; a tab with several offers
        // them in a drop-down (the arrow at the label's right end).
        QList<int> miSets;
        QStringList mShortNames;
    };

    explicit TIntergrateFrame2(QWidget* AOwner = nullptr);
    // The panels' pushes and timers stop with the page.
    void mBeforeFree() override { mStopData(); }

    void mInitDefaults() override;
    void DoResize() override;
    void mCreateTabs();
    // Chooses tab ATab (nothing for the selected one).
    void mChooseTab(int ATab);
    // Binds tab ATab to its set number ASet (of its drop-down) and shows it.
    void mChooseTabSet(int ATab, int ASet);
    // The drop-down of a tab with several sets (nullptr otherwise); built
    // when asked.
    QMenu* mTabMenu(int ATab);
    // Width of the drop-down arrow at the right end of such a tab.
    static constexpr int kArrowWidth = 18;
    // Told the set index of each tab switch (the main window keeps it as the
    // set of the page).
    std::function<void(int ASetIndex)> FOnSetChosen;
    // The navigation: the tab bound to the set, if any (the first tab when
    // none is chosen yet).
    void mSetRequest(int AiSetIndex);
    void mStopData() override;
    void mDispMarketUpDownInfo2(uint16_t wReqID, const QList<TCommodity*>& AList) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;

    QList<TRankTab> mClassTabs;
    int miTabIndex = -1;
    TPLType mePLType = pltNormal;
    std::array<QWidget*, 9> mPanels{};
    std::array<QWidget*, 2> mHorShps{};
    std::array<QWidget*, 4> mVertShps{};
    std::array<TMarketUpDownFrame2*, 9> mRankings{};   // by kind − 1
    QWidget* mTabRow = nullptr;
    QLabel* mHint = nullptr;
    // Bumped on each tab switch; carried in the request ids.
    int Generation() const { return miGeneration; }
    static constexpr int kTabHeight = 24;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void showTab(int ATab);
    int miGeneration = 0;
    QMenu* FTabMenu = nullptr;
};
