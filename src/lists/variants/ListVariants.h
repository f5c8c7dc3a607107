// The variants of the price list used inside other pages: the plate list of
// the hot-plate page with its rise/flat/fall bars, the plate list of one
// stock, the associated-list panel (a stock's plates over the members of
// the chosen plate), the stacked member lists of the multi-list page and
// the compact lists of the overview page.
//
// Construction, as every list: TQxBaseFrame::mMake<T>(owner). The plate
// list of a stock for another host (e.g. a tab of the information strip):
//
//     auto* asso = TQxBaseFrame::mMake<TAssoListFrame>(parent);
//     asso->mAssignCommodity(stock);          // its plates, then the members
//
// or, for the plate list alone, mMake<TStkPlankListFrame>(parent),
// SetStkComm(stock), mSetList(fidXH, stNoSort) and FOnPlateChosen.
#pragma once

#include "lists/PlateListRules.h"
#include "lists/pages/PriceListFrame.h"

#include <QList>
#include <QStringList>

#include <functional>

class QLabel;

// The set (index in the data service's set list) whose code is the plate's
// full code, searched in the plate tabs; −1 when none.
int PlateSetOf(const TCommodity* APlate);
// The first set named AName; −1 when none.
int SetByName(const QString& AName);

// The plate ranking with its class tabs: "板块综合" first (when the set
// list has it), then one tab per plate class.
class TPlateListFrame : public TPriceListFrame {
    Q_OBJECT
public:
    explicit TPlateListFrame(QWidget* AOwner = nullptr, TPLType AType = pltPlate);

    void mCreateClassTabs() override;
    void mClassTabClick(int ATab) override;
    void mAssignCommodity(TCommodity* Value) override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispPlankZDFB(TCommodity* comm) override;

    // The chosen plate's set: the member list below shows it.
    std::function<void(int ASetIndex)> FOnPlateChosen;
    // Distribution requests go out at most once per plate per period.
    TReaskThrottle& Throttle() { return FThrottle; }
    // Clock of the throttle (tests replace it).
    std::function<int64_t()> FNow;

private:
    TReaskThrottle FThrottle{5000};
    TCommodity* FLastPlate = nullptr;
};

// The plates of one stock, asked every 5 s while shown; the chosen plate
// drives the member list of the host.
class TStkPlankListFrame : public TPriceListFrame {
    Q_OBJECT
public:
    explicit TStkPlankListFrame(QWidget* AOwner = nullptr);

    TCommodity* StkComm() const { return mStkComm; }
    void SetStkComm(TCommodity* AStock);
    void mSetList(TFieldID eSortField, TSortType eSortType);
    void mDispStkPlankList(TCommodity* StockComm) override;
    void mDispStkPlank(TCommodity* comm) override;
    void mAssignCommodity(TCommodity* Value) override;
    void mHeaderClick(int ACol) override;
    void mStopData() override;
    void mAskTimerTimer() override;

    // The chosen plate's set (−1: the stock has no plates).
    std::function<void(int ASetIndex)> FOnPlateChosen;

    TCommodity* mStkComm = nullptr;
    QStringList mPlankList;

private:
    void showHeld();
    QTimer FAsk;
    TCommodity* FLastPlate = nullptr;
};

// A stock's plates over the members of the chosen plate; for a plate index
// the members alone.
class TAssoListFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TAssoListFrame(QWidget* AOwner = nullptr);

    void mInitDefaults() override;
    void mBeforeFree() override { mStopData(); }
    void DoResize() override;
    void mAssignCommodity(TCommodity* Value) override;
    void mStopData() override;
    void mDispStkPlank(TCommodity* comm) override;
    void mDispStkPlankList(TCommodity* StockComm) override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispFundInfo(TCommodity* ACommodity) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;

    QWidget* pnlPlate = nullptr;
    QWidget* pnlStock = nullptr;
    TStkPlankListFrame* mPlateFram = nullptr;
    TPriceListFrame* mStockFram = nullptr;

private:
    void showMembers(int ASetIndex);
    void widenPlateColumns();
};

// One member list of the multi-list page.
class TMemberListFrame : public TPriceListFrame {
    Q_OBJECT
public:
    explicit TMemberListFrame(QWidget* AOwner = nullptr) : TPriceListFrame(AOwner, pltMultiMember)
    {
        meType = ctMemberList;
    }
};

// The sets of one list tab stacked, one titled list each (the oil page: the
// data service's oil tab).
class TMultiListFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TMultiListFrame(QWidget* AOwner = nullptr, int ATabIndex = -1);

    void mInitDefaults() override;
    void mBeforeFree() override { mStopData(); }
    void DoResize() override;
    void mSetList();
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mMouseWheel(int WheelDelta) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void mStopData() override;

    int miTabIndex = -1;
    QList<int> miSetIndexes;
    int miListCount = 0;
    QList<QWidget*> mPanels;
    QList<TMemberListFrame*> mFrames;
    // The hint shown when the tab has no sets.
    QLabel* mHint = nullptr;

private:
    TMemberListFrame* focusedFrame() const;
};

// The compact lists of the overview page (sort column 0, no sort, as the
// base list starts); their hosts fill and sort them.
class TIntePlateListFrame : public TPlateListFrame {
    Q_OBJECT
public:
    explicit TIntePlateListFrame(QWidget* AOwner = nullptr);
    void mCreateClassTabs() override {}
    void mInitView() override;
};

class TInteFutureListFrame : public TPriceListFrame {
    Q_OBJECT
public:
    explicit TInteFutureListFrame(QWidget* AOwner = nullptr);
    void mInitView() override;
};

// A watch-list group, sorted here by change in percent.
class TInteZXListFrame : public TPriceListFrame {
    Q_OBJECT
public:
    explicit TInteZXListFrame(QWidget* AOwner = nullptr);
    void mInitView() override;
    // Shows group AIndex (its quotes are asked with push); −1 empties.
    void mShowGroup(int AIndex);
    void mDispZXList(int iZXIndex) override;
    int ShownGroup() const { return miGroup; }

private:
    void placeGroup();
    int miGroup = -1;
};
