// The watch-list page: groups as tabs, rows sorted here, reordering by
// dragging, removing the selected security, the empty look and the
// information panel below the grid.
#include "lists/pages/ZXListFrame.h"

#include "lists/CommComparer.h"
#include "lists/pages/PriceListSurfaces.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "shell/frames/QxFonts.h"
#include "watchlists/ZXEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <numeric>

using namespace plpage;
using namespace plview;

namespace {

const QColor kPanelEdge{0x41, 0x41, 0x41};
const QColor kImageLine{0xC3, 0xC3, 0xC3};
const QColor kImageAccent{0xED, 0xB4, 0x2F};
constexpr int kImageSize = 120;

// An image of the "Img" folder, or the one drawn here when it is missing.
QPixmap folderImage(const QString& AName, const std::function<QPixmap()>& ADraw)
{
    QPixmap pm(TVelupUtils::GetImgPath() + AName);
    return pm.isNull() ? ADraw() : pm;
}

// The empty look's images: a frame with a sign and a caption under it.
QPixmap drawEmptyImage(bool AImport)
{
    QPixmap pm(kImageSize, kImageSize);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(20.5, 8.5, 79, 79);
    p.setPen(QPen(kImageLine, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
    p.setPen(QPen(kImageAccent, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = box.center();
    if (!AImport) {
        p.drawLine(QPointF(c.x() - 18, c.y()), QPointF(c.x() + 18, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 18), QPointF(c.x(), c.y() + 18));
    } else {
        // An arrow into a tray.
        p.drawLine(QPointF(c.x(), c.y() - 22), QPointF(c.x(), c.y() + 6));
        p.drawLine(QPointF(c.x() - 11, c.y() - 5), QPointF(c.x(), c.y() + 6));
        p.drawLine(QPointF(c.x() + 11, c.y() - 5), QPointF(c.x(), c.y() + 6));
        p.drawPolyline(QPolygonF{QPointF(c.x() - 22, c.y() + 6), QPointF(c.x() - 22, c.y() + 20),
                                 QPointF(c.x() + 22, c.y() + 20), QPointF(c.x() + 22, c.y() + 6)});
    }
    p.setPen(kImageLine);
    p.setFont(qxfont::pixelFont(QStringLiteral("宋体"), 14));
    p.drawText(QRect(0, 92, kImageSize, 24), Qt::AlignCenter,
               AImport ? QStringLiteral("导入自选") : QStringLiteral("添加自选"));
    return pm;
}

// The toggle strip's arrow: up opens the panel ("Expand"), down closes it.
QPixmap drawStripArrow(bool AUp)
{
    QPixmap pm(16, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kImageLine);
    QPolygonF tri;
    if (AUp) tri << QPointF(2, 8) << QPointF(14, 8) << QPointF(8, 2);
    else tri << QPointF(2, 2) << QPointF(14, 2) << QPointF(8, 8);
    p.drawPolygon(tri);
    return pm;
}

// The strip above the information area: a click opens or closes it.
class TZXInfoStrip : public QWidget {
public:
    TZXInfoStrip(QWidget* AParent, std::function<bool()> AIsOpen, std::function<void()> AToggle)
        : QWidget(AParent), FIsOpen(std::move(AIsOpen)), FToggle(std::move(AToggle))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::PointingHandCursor);
        mExpand = folderImage(QStringLiteral("Expand.bmp"), [] { return drawStripArrow(true); });
        mHide = folderImage(QStringLiteral("Hide.bmp"), [] { return drawStripArrow(false); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x21, 0x21, 0x21));
        p.setPen(kPanelEdge);
        p.drawLine(0, 0, width() - 1, 0);
        const QPixmap& pm = FIsOpen() ? mHide : mExpand;
        p.drawPixmap((width() - pm.width()) / 2, (height() - pm.height()) / 2, pm);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) FToggle();
    }

private:
    std::function<bool()> FIsOpen;
    std::function<void()> FToggle;
    QPixmap mExpand, mHide;
};

QToolButton* makeImageButton(QWidget* AParent, const QString& AFile, bool AImport, const QString& AName)
{
    auto* b = new QToolButton(AParent);
    b->setObjectName(AName);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    const QPixmap pm = folderImage(AFile, [AImport] { return drawEmptyImage(AImport); });
    b->setIcon(QIcon(pm));
    b->setIconSize(pm.size());
    b->setFixedSize(pm.size());
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;background:black;}"));
    return b;
}

int today()
{
    const QDate d = QDate::currentDate();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TZXListFrame::TZXListFrame(QWidget* AOwner) : TPriceListFrame(AOwner, pltZXG)
{
    meType = ctZXG;
    mInfoStrip = new TZXInfoStrip(this, [this] { return mbInfoOpen; }, [this] { SetInfoPanelOpen(!mbInfoOpen); });
    mInfoStrip->setObjectName(QStringLiteral("ZXInfoStrip"));
    // The market information frame takes this area when it exists.
    mMarketInfoFrame = new QWidget(this);
    mMarketInfoFrame->setObjectName(QStringLiteral("MarketInfoArea"));
    mMarketInfoFrame->setAutoFillBackground(true);
    QPalette pal = mMarketInfoFrame->palette();
    pal.setColor(QPalette::Window, Qt::black);
    mMarketInfoFrame->setPalette(pal);
    mMarketInfoFrame->hide();

    mEmptyArea = new QWidget(this);
    mEmptyArea->setObjectName(QStringLiteral("ZXEmptyLook"));
    mEmptyArea->setAutoFillBackground(true);
    mEmptyArea->setPalette(pal);
    mEmptyArea->hide();
    mAddImage = makeImageButton(mEmptyArea, QStringLiteral("ZXAdd.bmp"), false, QStringLiteral("ZXAddImage"));
    mImportImage = makeImageButton(mEmptyArea, QStringLiteral("ZXImport.bmp"), true, QStringLiteral("ZXImportImage"));
    connect(mAddImage, &QToolButton::clicked, this, [this] { addFromPicker(); });
    connect(mImportImage, &QToolButton::clicked, this, [this] { runImport(); });

    // The drop line of a row being dragged.
    mDropMark = new QWidget(Grid());
    mDropMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mDropMark->setAutoFillBackground(true);
    QPalette markPal = mDropMark->palette();
    markPal.setColor(QPalette::Window, kUnderline);
    mDropMark->setPalette(markPal);
    mDropMark->hide();

    mMgrMenu = new QMenu(this);
    mMgrMenu->setObjectName(QStringLiteral("ZXManageMenu"));
    mMgrMenu->addAction(QStringLiteral("添加自选"), this, [this] { addFromPicker(); });
    mMgrMenu->addAction(QStringLiteral("导入自选"), this, [this] { runImport(); });
    mMgrMenu->addAction(QStringLiteral("编辑自选"), this, [this] { editGroups(0); });
}

void TZXListFrame::mInitDefaults()
{
    TPriceListFrame::mInitDefaults();
    layoutOwnParts();
}

void TZXListFrame::OnFrameEnter()
{
    if (!mbEmpty) TPriceListFrame::OnFrameEnter();
}

int TZXListFrame::mBottomReserve() const { return kInfoStripHeight + (mbInfoOpen ? kInfoAreaHeight : 0); }

void TZXListFrame::DoResize()
{
    TPriceListFrame::DoResize();
    layoutOwnParts();
}

void TZXListFrame::layoutOwnParts()
{
    if (!mInfoStrip) return;   // still in the constructor of the list
    const int w = width();
    const int stripH = TabStrip()->isVisibleTo(this) ? kStripHeight : 0;
    const int panelTop = std::max(0, height() - stripH - mBottomReserve());
    const int gridH = panelTop;
    mInfoStrip->setGeometry(0, panelTop, w, kInfoStripHeight);
    mMarketInfoFrame->setGeometry(0, panelTop + kInfoStripHeight, w, mbInfoOpen ? kInfoAreaHeight : 0);
    mMarketInfoFrame->setVisible(mbInfoOpen);
    mEmptyArea->setGeometry(0, 0, w, gridH);
    // The two images centred, kImageGap pixels apart.
    const int total = mAddImage->width() + kImageGap + mImportImage->width();
    const int left = (w - total) / 2;
    const int top = (gridH - mAddImage->height()) / 2;
    mAddImage->move(left, top);
    mImportImage->move(left + mAddImage->width() + kImageGap, (gridH - mImportImage->height()) / 2);
}

void TZXListFrame::SetInfoPanelOpen(bool AOpen)
{
    if (AOpen == mbInfoOpen) return;
    mbInfoOpen = AOpen;
    layoutChildren();
    layoutOwnParts();
    mInfoStrip->update();
}

// ---------------------------------------------------------------------------
// Tabs

void TZXListFrame::mCreateClassTabs()
{
    mClassTabs.clear();
    miGroupTabs = 0;
    TDataService* ds = DataService();
    if (ds) {
        const QList<TCusPlank>& groups = ds->FZXGs();
        for (int i = 0; i < groups.size(); ++i) {
            TClassTab t;
            t.miEntry = i;
            t.miSetIndex = groups[i].miSetIndex;
            t.mLabel = groups[i].mstrName;
            mClassTabs.append(t);
        }
        miGroupTabs = int(groups.size());
    }
    const struct { TCommandTab kind; const char* label; const char* icon; } commands[] = {
        {kAddGroupTab, "+ 添加组合", ""}, {kManageTab, "  管理自选", "MgrZX.bmp"}, {kDeleteTab, "- 删除自选", ""}};
    for (const auto& c : commands) {
        TClassTab t;
        t.miEntry = c.kind;
        t.mLabel = QString::fromUtf8(c.label);
        t.mstrIcon = QString::fromUtf8(c.icon);
        mClassTabs.append(t);
    }
    miTabIndex = shownIndex();
    layoutStrip();
    TabStrip()->update();
}

int TZXListFrame::CommandTab(TCommandTab AKind) const
{
    for (int i = 0; i < mClassTabs.size(); ++i)
        if (mClassTabs[i].miEntry == AKind) return i;
    return -1;
}

void TZXListFrame::mClassTabClick(int ATab)
{
    if (ATab < 0 || ATab >= mClassTabs.size()) return;
    const TClassTab& t = mClassTabs[ATab];
    switch (t.miEntry) {
    case kAddGroupTab: editGroups(1); return;
    case kManageTab:
        mMgrMenu->popup(TabStrip()->mapToGlobal(QPoint(t.mRect.left(), t.mRect.top() - kMenuLift)));
        return;
    case kDeleteTab: mRemoveSelected(); return;
    default: break;
    }
    if (t.miEntry == shownIndex()) return;
    mSetList(t.miEntry, fidXH, 0xFFFF, -1, stNoSort);
}

// ---------------------------------------------------------------------------
// Showing a group

int TZXListFrame::shownIndex() const
{
    const TDataService* ds = DataService();
    return ds && miZXGroupId >= 0 ? ds->mFindZXG(miZXGroupId) : -1;
}

void TZXListFrame::mSetList(int iSetIdx, TFieldID eSortField, TSortType eSortType, uint16_t wStartPos, int iExc,
                            uint16_t wID, bool bPush)
{
    Q_UNUSED(wStartPos);
    Q_UNUSED(bPush);
    // Entering the page: the tabs follow the groups as they are now.
    mCreateClassTabs();
    TDataService* ds = DataService();
    if (!ds || ds->FZXGs().isEmpty()) return;
    // The group of that index (as the navigation, the tabs and the history
    // name this page), else the group of that security set, else the first.
    const QList<TCusPlank>& groups = ds->FZXGs();
    int group = iSetIdx >= 0 && iSetIdx < groups.size() ? iSetIdx : -1;
    for (int i = 0; i < groups.size() && group < 0; ++i)
        if (iSetIdx >= 0 && groups[i].miSetIndex == iSetIdx) group = i;
    if (group < 0) group = 0;
    mSetList(group, eSortField, wID, iExc, eSortType);
}

void TZXListFrame::mSetList(int iZXIdx, TFieldID eSortField, uint16_t wID, int iExc, TSortType eSortType)
{
    TDataService* ds = DataService();
    if (!ds || iZXIdx < 0 || iZXIdx >= ds->FZXGs().size()) return;
    // 1. The frame's security: the one named, none otherwise.
    TCommodity* named = iExc >= 0 && wID != 0xFFFF ? ds->mRegistry().mGetCommByExcAndID(iExc, wID) : nullptr;
    mAssignCommodity(named);
    const TCusPlank& g = ds->FZXGs()[iZXIdx];
    // 2. The group and its set; the set's name follows the group's.
    miZXIndex = iZXIdx;
    miZXGroupId = g.miID;
    QList<TCommSetRec>& sets = ds->mRegistry().FCommSetList;
    if (g.miSetIndex >= 0 && g.miSetIndex < sets.size()) {
        sets[g.miSetIndex].mstrName = g.mstrName;
        takeOverSet(g.miSetIndex, -1);
    }
    // The shell knows this page by the group's index (tab reuse, history,
    // the ticked menu entry); the rows' set stays the group's own.
    miSetIndex = iZXIdx;
    if (mVTabBtn) {
        mVTabBtn->setText(g.mstrName);
        mVTabBtn->setToolTip(g.mstrName);
    }
    // 3. The group's tab.
    miTabIndex = iZXIdx;
    TabStrip()->update();
    // 4. The sort marker and the ticked set entries.
    setSortMarker(eSortField, eSortType);
    mCheckSetMenus();
    mLights.Clear();
    // 5.-7. The rows in member order (sorted when asked), selected and in view.
    showRows(false);
    if (miSelectRow >= 1) SetTopRow(miSelectRow - miGridRowCapa / 2);
    // 8. The empty look, or the group's quotes with push.
    const bool noMembers = g.mMembers.isEmpty() && g.mUnknownMembers.isEmpty();
    setEmptyLook(noMembers);
    if (!g.mMembers.isEmpty()) ds->mAskZXList(iZXIdx, true);
    // 9. Fund-flow statistics with the next display.
    mbNeedAskFundFlow = true;
}

void TZXListFrame::showRows(bool AKeepSelection)
{
    TDataService* ds = DataService();
    const int idx = shownIndex();
    if (!ds || idx < 0) return;
    const TCusPlank& g = ds->FZXGs()[idx];
    // Members whose codes the registry does not know (yet) are kept in the
    // group: they only have no row.
    QList<TCommodity*> comms;
    QList<int> members;
    comms.reserve(g.mMembers.size());
    members.reserve(g.mMembers.size());
    const TSecurityRegistry& reg = ds->mRegistry();
    for (int i = 0; i < g.mMembers.size(); ++i) {
        TCommodity* c = reg.mGetCommByCode(g.mMembers[i].mstrCode);
        if (!c) continue;
        comms.append(c);
        members.append(i);
    }
    QList<int> order(comms.size());
    std::iota(order.begin(), order.end(), 0);
    if (meSortField != fidXH && meSortType != stNoSort) {
        const TCommComparer cmp(meSortField, meSortType);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cmp.Compare(comms[a], comms[b]) < 0; });
    }
    QList<TCommodity*> rows;
    rows.reserve(order.size());
    mRowMembers.clear();
    for (int o : order) {
        rows.append(comms[o]);
        mRowMembers.append(members[o]);
    }
    const int oldSelect = miSelectRow;
    mFillList(rows);
    mPlaceRows(rows);
    // The selection follows the frame's security, row 1 when it is gone.
    int sel = mCommodity ? int(rows.indexOf(mCommodity)) + 1 : 0;
    if (sel <= 0) sel = AKeepSelection ? std::clamp(oldSelect, 1, std::max(1, int(rows.size()))) : 1;
    if (rows.isEmpty()) {
        miSelectRow = 0;
        mAssignCommodity(nullptr);
    } else {
        miSelectRow = 0;
        SelectRow(sel);
    }
}

void TZXListFrame::setEmptyLook(bool AEmpty)
{
    mbEmpty = AEmpty;
    Grid()->setVisible(!AEmpty);
    VScroll()->setVisible(!AEmpty);
    mEmptyArea->setVisible(AEmpty);
    if (AEmpty) mEmptyArea->raise();
    layoutOwnParts();
}

void TZXListFrame::mDispZXList(int iZXIndex)
{
    // The quotes of the group asked at the last showing; the group itself is
    // found by its id, wherever it is now.
    if (iZXIndex != miZXIndex || shownIndex() < 0) return;
    showRows(true);
}

void TZXListFrame::mRefresh()
{
    TDataService* ds = DataService();
    const int idx = shownIndex();
    if (!ds || idx < 0 || ds->FZXGs()[idx].mMembers.isEmpty()) return;
    miZXIndex = idx;
    ds->mAskZXList(idx, true);
}

void TZXListFrame::mGroupsChanged()
{
    TDataService* ds = DataService();
    if (!ds || ds->FZXGs().isEmpty()) return;
    int idx = shownIndex();
    if (idx < 0) {
        // The shown group is gone: the one before it.
        idx = std::clamp(miZXIndex - 1, 0, int(ds->FZXGs().size()) - 1);
        miZXGroupId = ds->FZXGs()[idx].miID;
    }
    mCreateClassTabs();
    const TCommodity* keep = mCommodity;
    mSetList(idx, meSortField, keep ? keep->mwID() : uint16_t(0xFFFF), keep ? keep->miExc() : -1, meSortType);
}

// ---------------------------------------------------------------------------
// Sorting

void TZXListFrame::mHeaderClick(int ACol)
{
    const TField* f = FieldOfColumn(Columns(), ACol);
    const int idx = shownIndex();
    if (!f || ACol <= 0 || idx < 0) return;
    if (f->meID == fidXH || f->meID == fidDeLei || f->meID == fidPreAlert) return;
    const TSortType next = plpage::NextSortType(meSortType, ACol == miSortCol);
    mSetList(idx, f->meID, 0xFFFF, -1, next);
    SetTopRow(1);
}

// ---------------------------------------------------------------------------
// Changing the group

void TZXListFrame::mRemoveSelected()
{
    TDataService* ds = DataService();
    const int idx = shownIndex();
    TCommodity* c = RowObject(miSelectRow);
    if (!ds || idx < 0 || !c) return;
    const int row = miSelectRow;
    ds->mRemoveFromZXGroups(c->mstrFullCode(), miZXGroupId);
    mSetList(ds->mFindZXG(miZXGroupId), meSortField, 0xFFFF, -1, meSortType);
    // The row below moves up into the place of the removed one.
    if (RowCount() > 1) SelectRow(std::min(row, RowCount() - 1));
}

void TZXListFrame::removeFromGroups() { mRemoveSelected(); }

bool TZXListFrame::mMoveRow(int AFrom, int ATo)
{
    TDataService* ds = DataService();
    const int idx = shownIndex();
    if (!ds || idx < 0 || !DragEnabled() || AFrom == ATo) return false;
    if (AFrom < 1 || ATo < 1 || AFrom > mRowMembers.size() || ATo > mRowMembers.size()) return false;
    TCusPlank& g = ds->FZXGs()[idx];
    TCommodity* moved = RowObject(AFrom);
    // Remove, then insert at the target's place: downwards the member ends
    // on the target row (the rows between move up), upwards above it.
    if (!zxedit::moveMember(g.mMembers, mRowMembers[AFrom - 1], mRowMembers[ATo - 1])) return false;
    for (TZXMember& m : g.mMembers) {
        m.mbyChange = 0;
        m.miOriginNO = 0;
    }
    ds->mStoreZXG(g.miID);
    mSetList(idx, meSortField, moved ? moved->mwID() : uint16_t(0xFFFF), moved ? moved->miExc() : -1, meSortType);
    return true;
}

int TZXListFrame::mAddSecurities(const QList<TCommodity*>& AComms)
{
    TDataService* ds = DataService();
    const int idx = shownIndex();
    if (!ds || idx < 0) return 0;
    int added = 0;
    for (TCommodity* c : AComms) {
        if (!c) continue;
        TZXMember m;
        m.mstrCode = c->mstrFullCode();
        m.miSelDate = today();
        m.msCostPrice = c->msNew();
        const TZXAddResult r = ds->mAddToZXGroup(miZXGroupId, m);
        if (r == TZXAddResult::Added) ++added;
        if (r == TZXAddResult::Full || r == TZXAddResult::NoGroup) break;   // the hint was shown once
    }
    if (added > 0) mSetList(ds->mFindZXG(miZXGroupId), meSortField, 0xFFFF, -1, meSortType);
    return added;
}

void TZXListFrame::addFromPicker()
{
    if (!FOnPickSecurities || shownIndex() < 0) return;
    mAddSecurities(FOnPickSecurities(QStringLiteral("选择自选股")));
}

void TZXListFrame::editGroups(int AMode)
{
    if (FOnEditGroups) FOnEditGroups(AMode, shownIndex());
}

void TZXListFrame::runImport()
{
    if (FOnImport) FOnImport();
}

// ---------------------------------------------------------------------------
// Dragging rows

void TZXListFrame::gridMousePress(Qt::MouseButton AButton, const QPoint& APos, const QPoint& AGlobal)
{
    miFromRow = -1;
    miToRow = -1;
    mbDragging = false;
    TPriceListFrame::gridMousePress(AButton, APos, AGlobal);
    if (AButton != Qt::LeftButton || !DragEnabled()) return;
    const int row = rowAt(APos.y());
    if (row >= 1 && RowObject(row)) {
        miFromRow = row;
        mDragStart = APos;
    }
}

void TZXListFrame::gridMouseMove(const QPoint& APos, Qt::MouseButtons AButtons)
{
    TPriceListFrame::gridMouseMove(APos, AButtons);
    if (miFromRow < 1 || !(AButtons & Qt::LeftButton)) return;
    if (!mbDragging && (APos - mDragStart).manhattanLength() < QApplication::startDragDistance()) return;
    mbDragging = true;
    // Near the grid's top or bottom edge the rows scroll by one.
    if (APos.y() < HeaderHeight() + RowHeight() / 2) SetTopRow(TopRow() - 1);
    else if (APos.y() > Grid()->height() - RowHeight() / 2) SetTopRow(TopRow() + 1);
    // The target is a visible row; below the last row counts as the last row.
    const int lastVisible = std::min(RowCount() - 1, TopRow() + miGridRowCapa - 1);
    int row = rowAt(std::clamp(APos.y(), HeaderHeight(), Grid()->height() - 1));
    if (row < 0 || row > lastVisible) row = lastVisible;
    miToRow = row >= 1 ? std::max(row, TopRow()) : -1;
    Grid()->setCursor(miToRow >= 1 ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    updateDropMark();
}

void TZXListFrame::updateDropMark()
{
    const bool on = mbDragging && miToRow >= 1 && miToRow != miFromRow;
    mDropMark->setVisible(on);
    if (!on) return;
    // A line where the member lands: under the target row when it moves
    // down, over it when it moves up.
    const QRect r = CellRect(0, miToRow);
    const int y = miToRow > miFromRow ? r.bottom() - 1 : r.top();
    mDropMark->setGeometry(0, std::max(HeaderHeight(), y), Grid()->width(), 2);
    mDropMark->raise();
}

void TZXListFrame::gridMouseRelease()
{
    TPriceListFrame::gridMouseRelease();
    const bool drop = mbDragging && miFromRow >= 1 && miToRow >= 1;
    const int from = miFromRow, to = miToRow;
    mbDragging = false;
    miFromRow = -1;
    miToRow = -1;
    updateDropMark();
    Grid()->setCursor(Qt::ArrowCursor);
    if (drop) mMoveRow(from, to);
}
