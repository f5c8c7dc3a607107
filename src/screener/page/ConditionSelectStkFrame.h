// The screener page ("条件选股"): at left the tabs "选股条件" (category
// labels, condition rows, the chips under "已选条件", the name box and the
// buttons "保存为我的策略" and "重置") and "我的策略" (the saved strategies);
// at right "+加入自选股" above the result list.
//
// The candidates are the Shanghai and Shenzhen stocks, loaded from the
// whole-market snapshots when the page is shown. A first choice in a
// condition filters the current result (add mode); any other choice, a
// removed chip or a loaded strategy filters the whole candidate list again
// (full mode). A run reads the securities' values into a list of its own and
// filters that on the main thread: it takes well under a millisecond, so no
// progress window is needed and no quote can change a list being filtered.
#pragma once

#include "screener/page/ScreenerWidgets.h"
#include "shell/frames/QxBaseFrame.h"

#include <QJsonObject>
#include <QTimer>

#include <array>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QLabel;
class TConSelListFrame;
class TQxHintDialogForm;

class TConditionSelectStkFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    static constexpr int kLeftWidth = 500;
    static constexpr int kFirstTickMs = 300;
    static constexpr int kRetryMs = 10000;

    explicit TConditionSelectStkFrame(QWidget* AOwner = nullptr);

    // --- the frame contract -------------------------------------------------
    void mInitDefaults() override;
    void mBeforeFree() override;
    void OnShow() override;
    void OnHide() override;
    void DoResize() override;
    void mDispConSelList() override;
    void mDispMktDyna() override;
    void mMouseWheel(int WheelDelta) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mStopData() override;
    void mSelect() override {}

    // --- what the buttons do -------------------------------------------------
    void mShowCategory(int ACategory);
    void mSave();
    void mReset();
    void mAddToZX();
    // Strategy entries: the name clicked, "编辑", "删除".
    void mLoadStrategy(TQxCatalogPanel* APanel);
    void mEditStrategy(TQxCatalogPanel* APanel);
    void mDeleteStrategy(TQxCatalogPanel* APanel);
    // One tick of the request timer.
    void mRequestTick();

    // --- state (read by tests) -------------------------------------------------
    QList<TCommodity*> mWholeCmdtList;
    QList<TCommodity*> mShowCmdtList;
    TConSelListFrame* mListFrame = nullptr;
    TCssCatalog mCSSNode;
    QJsonObject mSelecteJson;
    TModeType mMode = mtAdd;
    std::array<QList<TQxOptionalPanel*>, TCssCatalog::kRowCategories> mPanelGroup;
    QList<TQxOptionalPanel*> mPanelsList;
    QList<TQxCatalogPanel*> mCatalogGroup;
    TQxCtlgSelectedListView* mCtlgSelectInfos = nullptr;
    TQxCatalogPanel* mEditCtlgPanel = nullptr;
    TQxHintDialogForm* mShowProcess = nullptr;
    bool mbFirstShow = true;
    QTimer mReqTimer;
    QTabWidget* mTabs = nullptr;
    QLineEdit* edtName = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnAddZX = nullptr;
    QList<QLabel*> mCategoryLabels;
    int miShownCategory = 0;
    // The condition row of a type, nullptr when none.
    TQxOptionalPanel* mPanelOfType(int AType) const;

protected:
    bool eventFilter(QObject* AObj, QEvent* AEvent) override;

private:
    void onSelection(TQxOptionalPanel* APanel);
    void onChipDeleted(int AType);
    void runFull();
    void runAdd(TQxOptionalPanel* APanel);
    void showResult();
    void rebuildChips();
    void buildStrategies();
    void layoutStrategies();
    void applySelectionToRows();
    bool loggedIn() const;

    QWidget* mCondTab = nullptr;
    QWidget* mStrategyTab = nullptr;
    QWidget* mStrip = nullptr;
    QWidget* mHighlight = nullptr;
    QWidget* mRowsArea = nullptr;
    QWidget* mChosenPanel = nullptr;
    QWidget* mRight = nullptr;
};
