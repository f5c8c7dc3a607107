// The watch-list page: one watch-list group of the data service as a price
// list sorted here, not by the server. The bottom strip holds one tab per
// group, then "+ 添加组合", "  管理自选" (a menu of adding, importing and
// editing) and "- 删除自选". While no column is sorted, rows can be dragged
// to reorder the group. A group without members shows two images in place
// of the grid: "add" and "import". Below the grid an information panel
// (a toggle strip and the market information area) opens and closes.
//
// The shown group is followed by its id, so that groups removed or added in
// front of it never move the page onto another group. Showing a group never
// changes it: members whose codes the registry does not know (yet) are kept
// and only left out of the rows.
//
// Construction: TQxBaseFrame::mMake<TZXListFrame>(owner). The dialogs that
// edit groups and import lists are reached through the hooks below; after
// one of them changed the groups, the shell calls mGroupsChanged().
#pragma once

#include "lists/pages/PriceListFrame.h"

#include <QList>

#include <functional>

class QMenu;
class QToolButton;

class TZXListFrame : public TPriceListFrame {
    Q_OBJECT
public:
    static constexpr int kInfoStripHeight = 14;   // the toggle strip
    static constexpr int kInfoAreaHeight = 210;   // the open information area
    static constexpr int kImageGap = 50;          // between the empty look's images
    static constexpr int kMenuLift = 72;          // the management menu above its tab

    explicit TZXListFrame(QWidget* AOwner = nullptr);

    // --- the frame contract -------------------------------------------------
    void mInitDefaults() override;
    void OnFrameEnter() override;
    void DoResize() override;
    void mDispZXList(int iZXIndex) override;
    void mRefresh() override;
    void mCreateClassTabs() override;
    void mClassTabClick(int ATab) override;
    void mHeaderClick(int ACol) override;
    // The navigation's form: iSetIdx names the group by its index (or by its
    // security set); the tabs are rebuilt first (the page is entered).
    void mSetList(int iSetIdx, TFieldID eSortField, TSortType eSortType, uint16_t wStartPos, int iExc, uint16_t wID,
                  bool bPush) override;

    // Shows group iZXIdx sorted here by eSortField/eSortType; iExc/wID name
    // a security to select (-1 for none).
    void mSetList(int iZXIdx, TFieldID eSortField, uint16_t wID, int iExc, TSortType eSortType);
    // The groups were changed elsewhere (a dialog): the tabs are rebuilt and
    // the shown group is shown again (the one before it when it is gone).
    void mGroupsChanged();

    // "- 删除自选": the selected security leaves the shown group only.
    void mRemoveSelected();
    // Drops data row AFrom on data row ATo: the member ends at the target's
    // row. False when nothing moved (sorted, same row, rows out of range).
    bool mMoveRow(int AFrom, int ATo);
    // Appends securities to the shown group (those it holds are skipped);
    // the number added.
    int mAddSecurities(const QList<TCommodity*>& AComms);

    // --- state (read by tests and the shell) ----------------------------------
    int ShownGroupId() const { return miZXGroupId; }
    bool DragEnabled() const { return meSortType == stNoSort; }
    bool IsEmptyLook() const { return mbEmpty; }
    bool InfoPanelOpen() const { return mbInfoOpen; }
    void SetInfoPanelOpen(bool AOpen);
    QWidget* InfoStrip() const { return mInfoStrip; }
    QToolButton* AddImage() const { return mAddImage; }
    QToolButton* ImportImage() const { return mImportImage; }
    QMenu* ManageMenu() const { return mMgrMenu; }
    // The strip tab of a group (by index) and of the three commands.
    int GroupTabCount() const { return miGroupTabs; }
    enum TCommandTab { kAddGroupTab = -2, kManageTab = -3, kDeleteTab = -4 };
    int CommandTab(TCommandTab AKind) const;

    // --- hooks the shell sets (wired where the pages are composed) -------------
    // The edit dialog: iMode 1 opens its new-group step at once; groupIndex
    // is the shown group.
    std::function<void(int iMode, int groupIndex)> FOnEditGroups;
    // The import of watch lists of other programs into the shown group.
    std::function<void()> FOnImport;
    // The security picker ("选择自选股", several at once); empty when cancelled.
    std::function<QList<TCommodity*>(const QString& ACaption)> FOnPickSecurities;

    // --- members named as the watch-list page knows them -------------------------
    int miZXIndex = -1;     // shown group (index at the last showing)
    int miFromRow = -1;     // drag source row
    int miToRow = -1;       // drag target row
    QWidget* mMarketInfoFrame = nullptr;

protected:
    void gridMousePress(Qt::MouseButton AButton, const QPoint& APos, const QPoint& AGlobal) override;
    void gridMouseMove(const QPoint& APos, Qt::MouseButtons AButtons) override;
    void gridMouseRelease() override;
    void removeFromGroups() override;
    int mBottomReserve() const override;

private:
    // The index of the shown group now (followed by id), -1 when none.
    int shownIndex() const;
    void showRows(bool AKeepSelection);
    void setEmptyLook(bool AEmpty);
    void layoutOwnParts();
    void addFromPicker();
    void editGroups(int AMode);
    void runImport();
    void updateDropMark();

    int miZXGroupId = -1;
    int miGroupTabs = 0;
    bool mbEmpty = false;
    bool mbInfoOpen = false;
    bool mbDragging = false;
    QPoint mDragStart;
    QList<int> mRowMembers;   // member index of each data row
    QWidget* mInfoStrip = nullptr;
    QWidget* mEmptyArea = nullptr;
    QWidget* mDropMark = nullptr;
    QToolButton* mAddImage = nullptr;
    QToolButton* mImportImage = nullptr;
    QMenu* mMgrMenu = nullptr;
};
