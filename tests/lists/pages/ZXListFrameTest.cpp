// The watch-list page: showing a group leaves the group as it is (codes not
// loaded yet included), the header-click sort cycle sorted here, rows
// reordered by dragging with the mouse, pushed quotes of the shown group,
// the shown group followed by id when groups before it go, removing the
// selected security from the shown group only, the empty look and the
// panel strip; and the group's quotes pushed by the demo server.
//
// ZXPAGE_GRAB_DIR=<folder> saves pictures of the page with rows and empty.
#include "lists/pages/ZXListFrame.h"

#include "demo/Market.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "protocol/WireCodec.h"
#include "support/PageHarness.h"
#include "support/SampleRecords.h"

#include <QAction>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using harness::waitFor;

// Number of stocks loaded into the code table; codes SH600000 to SH600007 exist, and comm() finds
// only these.
constexpr int kSecurities = 8;
// Number of data rows the frame is sized to show: its height is header, kCapa rows, 24 pixels and
// the info strip.
constexpr int kCapa = 10;

// Builds the full code from the index, e.g. code(3) is "SH600003"; rows() and members() return
// codes in this same form.
QString code(int i) { return QStringLiteral("SH%1").arg(600000 + i); }

// Builds a member that differs from others only by code, so comparing whole member lists comes
// down to their codes and order.
TZXMember member(const QString& ACode) { return TZXMember{ACode, 20261201, 10.0f, 0, 0, 0}; }

// Members keep the order of ACodes; members() and rows() are compared against that order.
TCusPlank group(int AId, const QString& AName, const QStringList& ACodes)
{
    TCusPlank g;
    g.miID = AId;
    g.mstrName = AName;
    for (const QString& c : ACodes) g.mMembers.append(member(c));
    return g;
}

QStringList codesOf(const QList<TZXMember>& AMembers)
{
    QStringList out;
    for (const TZXMember& m : AMembers) out.append(m.mstrCode);
    return out;
}

// Every file below a folder with its size and time: what was written.
QStringList filesBelow(const QString& ADir)
{
    // Sorting the lines makes the result independent of iteration order, so two snapshots are
    // equal exactly when no file was added, removed, resized or given a new time.
    QStringList out;
    QDirIterator it(ADir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        out.append(QStringLiteral("%1 %2 %3").arg(fi.filePath()).arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch()));
    }
    out.sort();
    return out;
}

// A data service without a server: eight stocks SH600000.. with prices,
// stock columns, and the groups each test sets.
class ZXPage : public ::testing::Test {
protected:
    // Order matters: the registry needs the exchange before the code table, prices need the loaded
    // commodities, and the services scope is set before the frame is made.
    void SetUp() override
    {
        // The service is rooted in the temporary folder, so filesBelow(dir.path()) sees only what
        // the service writes there.
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
        ds->mRegistry().mLoadMarketBase({harness::sampleExchange(0, wire::kPrefixSH, 20261214)});
        ds->mRegistry().mLoadCodeTable(0, harness::sampleStocks(kSecurities));
        // Prices are 10.0 + ((i*3) % 8)/10; for codes 0 to 4 that gives 10.0, 10.3, 10.6, 10.1 and
        // 10.4, so sorting by price has no ties.
        for (int i = 0; i < kSecurities; ++i) comm(i)->set_msNew(10.0f + float((i * 3) % kSecurities) / 10);
        TPLFieldSets& sets = ds->mDocs().FPLFieldSets;
        QList<TField> cols;
        // Five stock columns of width 90; only fidXJ gets its own name, and the first three
        // columns are fixed below.
        for (TFieldID id : {fidXH, fidName, fidCode, fidXJ, fidZhangFu}) {
            TField f;
            f.meID = id;
            f.mstrName = id == fidXJ ? QStringLiteral("现价") : QStringLiteral("列%1").arg(int(id));
            f.mstrFontName = QStringLiteral("宋体");
            f.miFontSize = 12;
            f.miWidth = 90;
            cols.append(f);
        }
        sets.FPLCusFields[lftStock] = cols;
        sets.FPLFixedColCnt[lftStock] = 3;
        // Group ids equal their indexes here. Group 2 is empty, which gives the empty look. Group
        // 1 holds codes 0 to 4 and is the one most cases show.
        ds->FZXGs() = {group(0, QStringLiteral("我的自选"), {code(0), code(1)}),
                       group(1, QStringLiteral("组合1"), {code(0), code(1), code(2), code(3), code(4)}),
                       group(2, QStringLiteral("组合2"), {}), group(3, QStringLiteral("组合3"), {code(5), code(6)}),
                       group(4, QStringLiteral("组合4"), {code(7)})};
        TShellServices s;
        s.mDataService = ds.get();
        services = std::make_unique<TShellServicesScope>(s);
        frame = TQxBaseFrame::mMake<TZXListFrame>(nullptr);
        frame->resize(900, plpage::kHeaderHeight + kCapa * plpage::kRowHeight + 24 + TZXListFrame::kInfoStripHeight);
        frame->show();
    }
    // Undoes SetUp in reverse: the frame is freed while the services scope and data service it was
    // made with still exist.
    void TearDown() override
    {
        TQxBaseFrame::mFree(frame);
        services.reset();
        ds.reset();
    }

    TCommodity* comm(int i) { return ds->mRegistry().mGetCommByCode(code(i)); }
    // Starts at row 1 because row 0 is the header row (header clicks target CellRect(col, 0)), so
    // data row r shows member r-1.
    QStringList rows()
    {
        QStringList out;
        for (int r = 1; r < frame->RowCount(); ++r) out.append(frame->RowObject(r)->mstrFullCode());
        return out;
    }
    QStringList members(int AIdx) { return codesOf(ds->FZXGs()[AIdx].mMembers); }
    int col(TFieldID AField) { return ColumnOfField(frame->Columns(), AField); }
    // Centre of the column-1 cell of grid row ARow; data rows are numbered from 1.
    QPoint rowPoint(int ARow) { return frame->CellRect(1, ARow).center(); }
    // A negative tab index fails here, before ClassTabs() is indexed with it.
    void clickTab(int ATab)
    {
        ASSERT_GE(ATab, 0);
        QTest::mouseClick(frame->TabStrip(), Qt::LeftButton, {}, frame->ClassTabs()[ATab].mRect.center());
    }
    // Drags data row AFrom onto the point ATo of the grid.
    void drag(int AFrom, QPoint ATo)
    {
        QWidget* g = frame->Grid();
        const QPoint from = rowPoint(AFrom);
        QTest::mousePress(g, Qt::LeftButton, {}, from);
        QTest::mouseMove(g, (from + ATo) / 2);
        QTest::mouseMove(g, ATo);
        QTest::mouseRelease(g, Qt::LeftButton, {}, ATo);
    }
    // Saves nothing unless ZXPAGE_GRAB_DIR is set, so normal runs write no pictures.
    void grab(const QString& AName)
    {
        const QString out = qEnvironmentVariable("ZXPAGE_GRAB_DIR");
        if (!out.isEmpty()) frame->grab().save(out + QLatin1Char('/') + AName);
    }

    QTemporaryDir dir;
    std::unique_ptr<TDataService> ds;
    std::unique_ptr<TShellServicesScope> services;
    TZXListFrame* frame = nullptr;
};

TEST_F(ZXPage, ShowingAGroupKeepsMembersWhoseCodesAreNotLoadedAndWritesNothing)
{
    TCusPlank& g = ds->FZXGs()[1];
    g.mbCloud = true;
    // Inserted at index 2, between code 1 and code 2; it has no commodity, so the grid shows five
    // rows while the group holds six members.
    g.mMembers.insert(2, member(QStringLiteral("SH699999")));   // not in the code table (yet)
    g.mUnknownMembers = {member(QStringLiteral("SZ000009"))};    // unknown to the server's answer
    const QList<TZXMember> before = g.mMembers, unknownBefore = g.mUnknownMembers;
    const QString xmlBefore = ds->mDocs().mCustomXML.toString();
    const QStringList filesBefore = filesBelow(dir.path());

    frame->mSetList(1, fidXH, 0xFFFF, -1, stNoSort);
    frame->mDispZXList(1);
    // Switching to tab 3 and back re-shows group 1 through the tab path as well.
    clickTab(3);
    clickTab(1);

    EXPECT_EQ(rows(), (QStringList{code(0), code(1), code(2), code(3), code(4)}));
    EXPECT_EQ(ds->FZXGs()[1].mMembers, before);
    EXPECT_EQ(ds->FZXGs()[1].mUnknownMembers, unknownBefore);
    EXPECT_EQ(ds->mDocs().mCustomXML.toString(), xmlBefore);
    EXPECT_EQ(filesBelow(dir.path()), filesBefore);

    // A drag in such a group moves the rows and keeps the unknown member.
    drag(4, rowPoint(1));
    // Row 4 shows code 3; dropped on row 1 it moves to the front. The unloaded member keeps its
    // place after code 1: 0,1,X,2,3,4 becomes 3,0,1,X,2,4.
    EXPECT_EQ(members(1), (QStringList{code(3), code(0), code(1), QStringLiteral("SH699999"), code(2), code(4)}));
    EXPECT_EQ(ds->FZXGs()[1].mUnknownMembers, unknownBefore);
}

TEST_F(ZXPage, HeaderClicksCycleTheSortHereAndDraggingOnlyWhileUnsorted)
{
    frame->mSetList(1, fidXH, 0xFFFF, -1, stNoSort);
    const int price = col(fidXJ);
    ASSERT_GT(price, 0);
    // Stable sort of member indexes 0 to 4 by current price; descending gives codes 2,4,1,3,0 and
    // ascending 0,3,1,4,2.
    auto byPrice = [&](bool ADescending) {
        QList<int> idx{0, 1, 2, 3, 4};
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
            return ADescending ? comm(a)->msNew() > comm(b)->msNew() : comm(a)->msNew() < comm(b)->msNew();
        });
        QStringList out;
        for (int i : idx) out.append(code(i));
        return out;
    };
    const QStringList memberOrder = members(1);
    struct Step { TSortType type; QStringList order; };
    // Three clicks on the price header step through descending, ascending and unsorted; each click
    // puts the selection on row 1, and dragging is allowed only when unsorted.
    for (const Step& s : {Step{stDescend, byPrice(true)}, Step{stAscend, byPrice(false)}, Step{stNoSort, memberOrder}}) {
        QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, frame->CellRect(price, 0).center());
        EXPECT_EQ(frame->meSortType, s.type);
        EXPECT_EQ(rows(), s.order) << int(s.type);
        EXPECT_EQ(frame->RowIndex(), 1);
        EXPECT_EQ(frame->DragEnabled(), s.type == stNoSort);
        if (s.type == stDescend) {
            // Sorted: a drag changes nothing.
            drag(1, rowPoint(3));
            EXPECT_EQ(members(1), memberOrder);
        }
    }
    // Another column starts descending; the row-number column never sorts.
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, frame->CellRect(price, 0).center());
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, frame->CellRect(col(fidCode), 0).center());
    EXPECT_EQ(frame->meSortField, fidCode);
    EXPECT_EQ(frame->meSortType, stDescend);
    EXPECT_EQ(rows(), (QStringList{code(4), code(3), code(2), code(1), code(0)}));
    // A click on the fidXH column keeps the code sort, and the sorting has never reordered the
    // group's members.
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, frame->CellRect(col(fidXH), 0).center());
    EXPECT_EQ(frame->meSortField, fidCode);
    EXPECT_EQ(members(1), memberOrder);
}

TEST_F(ZXPage, DraggingARowMovesTheMemberOntoTheTargetRow)
{
    struct Case { const char* name; int from; int to; QList<int> order; };
    // Rows are 1-based and codes 0-based, so row r is code(r-1); e.g. "up" takes row 4 (code 3)
    // onto row 2, placing code 3 where code 1 stood.
    const Case cases[] = {
        {"up", 4, 2, {0, 3, 1, 2, 4}},
        {"down onto the next row", 2, 3, {0, 2, 1, 3, 4}},
        {"to the first row", 5, 1, {4, 0, 1, 2, 3}},
        {"to the last row", 1, 5, {1, 2, 3, 4, 0}},
        {"below the last row", 2, 9, {0, 2, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same five members in order 0 to 4.
        ds->FZXGs()[1] = group(1, QStringLiteral("组合1"), {code(0), code(1), code(2), code(3), code(4)});
        frame->mSetList(1, fidXH, 0xFFFF, -1, stNoSort);
        const QString moved = code(c.from - 1);
        // Targets past row 5 lie (to-5) row heights below the centre of row 5; case "below the
        // last row" drops 4 rows down and lands at the end.
        drag(c.from, rowPoint(std::min(c.to, 5)) + QPoint(0, c.to > 5 ? (c.to - 5) * plpage::kRowHeight : 0));
        QStringList expected;
        for (int i : c.order) expected.append(code(i));
        EXPECT_EQ(members(1), expected) << c.name;
        EXPECT_EQ(rows(), expected) << c.name;
        // The moved security stays selected; the group was written at once.
        EXPECT_EQ(frame->RowObject(frame->RowIndex())->mstrFullCode(), moved) << c.name;
        // The moved code appearing in the custom XML shows the new order was written without
        // another call.
        EXPECT_TRUE(ds->mDocs().mCustomXML.toString().contains(moved)) << c.name;
        EXPECT_EQ(frame->meSortType, stNoSort);
    }
    // A press and release on one row moves nothing.
    const QStringList before = members(1);
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(members(1), before);
}

TEST_F(ZXPage, PushedQuotesRewriteTheShownGroupsRows)
{
    frame->mSetList(1, fidXH, 0xFFFF, -1, stNoSort);
    const int price = col(fidXJ);
    // Row 2 shows code 1, whose price is changed next.
    const QString old = frame->CellText(price, 2);
    const QImage before = frame->Grid()->grab(frame->CellRect(price, 2)).toImage();
    comm(1)->set_msNew(12.34f);
    // Group 3's quotes leave group 1's cells untouched, so the old text remains.
    frame->mDispZXList(3);   // another group's quotes
    EXPECT_EQ(frame->CellText(price, 2), old);
    frame->mDispZXList(1);
    EXPECT_EQ(frame->CellText(price, 2), QStringLiteral("12.34"));
    // Only the changed cell is lit at full level; the neighbouring row's cell stays unlit.
    EXPECT_EQ(frame->Lights().Level(price, 2), plpage::TFlashLevel::High);
    EXPECT_NE(frame->Grid()->grab(frame->CellRect(price, 2)).toImage(), before);
    EXPECT_EQ(frame->Lights().Level(price, 3), plpage::TFlashLevel::None);

    // Sorted by price: the rows follow the new prices, the selection its security.
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, frame->CellRect(price, 0).center());
    ASSERT_EQ(frame->meSortType, stDescend);
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, rowPoint(3));
    TCommodity* selected = frame->RowObject(3);
    comm(4)->set_msNew(99.0f);
    frame->mDispZXList(1);
    EXPECT_EQ(frame->RowObject(1), comm(4));
    EXPECT_EQ(frame->RowObject(frame->RowIndex()), selected);
    EXPECT_EQ(frame->mCommodity, selected);
}

TEST_F(ZXPage, TheShownGroupIsFollowedByIdWhenGroupsBeforeItGo)
{
    // Index 3 holds the group with id 3 and codes 5 and 6.
    frame->mSetList(3, fidXH, 0xFFFF, -1, stNoSort);
    ASSERT_EQ(frame->ShownGroupId(), 3);
    ds->mDelZXG(1);   // the group at index 3 is now at 2, another group at 3
    ds->FZXGs().append(group(5, QStringLiteral("组合5"), {code(2)}));

    // The quotes asked at the showing still reach the shown group.
    frame->mDispZXList(3);
    EXPECT_EQ(rows(), (QStringList{code(5), code(6)}));
    // Removes code 5 from the group now at index 2 (id 3), leaving code 7 at index 3 untouched.
    frame->mRemoveSelected();
    EXPECT_EQ(members(2), QStringList{code(6)});
    EXPECT_EQ(members(3), QStringList{code(7)});

    frame->mGroupsChanged();
    EXPECT_EQ(frame->ShownGroupId(), 3);
    EXPECT_EQ(frame->TabIndex(), 2);
    EXPECT_EQ(frame->GroupTabCount(), 5);
    EXPECT_EQ(frame->ClassTabs()[2].mLabel, QStringLiteral("组合3"));
    EXPECT_EQ(rows(), QStringList{code(6)});

    // The shown group itself goes: the one before it is shown.
    ds->mDelZXG(2);
    frame->mGroupsChanged();
    EXPECT_EQ(frame->ShownGroupId(), 2);
    EXPECT_TRUE(frame->IsEmptyLook());
}

TEST_F(ZXPage, DeleteTabRemovesTheSelectedSecurityFromTheShownGroupOnly)
{
    // An unloaded member between codes 1 and 2 must survive removing code 1.
    ds->FZXGs()[1].mMembers.insert(2, member(QStringLiteral("SH699999")));
    frame->mSetList(1, fidXH, 0xFFFF, -1, stNoSort);
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, rowPoint(2));
    ASSERT_EQ(frame->mCommodity, comm(1));
    // Removes code 1 from group 1 only; group 0 also holds code 1 and keeps it, and the selection
    // moves to the row that took its place, code 2.
    clickTab(frame->CommandTab(TZXListFrame::kDeleteTab));
    EXPECT_EQ(members(1), (QStringList{code(0), QStringLiteral("SH699999"), code(2), code(3), code(4)}));
    EXPECT_EQ(members(0), (QStringList{code(0), code(1)}));
    EXPECT_EQ(rows(), (QStringList{code(0), code(2), code(3), code(4)}));
    EXPECT_EQ(frame->RowIndex(), 2);
    EXPECT_EQ(frame->mCommodity, comm(2));
    // Written at once.
    EXPECT_FALSE(filesBelow(dir.path()).isEmpty());
}

TEST_F(ZXPage, TabsCommandsEmptyLookAndPanelStrip)
{
    QList<std::pair<int, int>> edits;
    int imports = 0;
    QStringList pickerCaptions;
    // Callbacks record their calls so the commands can be checked without dialogs.
    frame->FOnEditGroups = [&](int mode, int idx) { edits.append({mode, idx}); };
    frame->FOnImport = [&] { ++imports; };
    frame->FOnPickSecurities = [&](const QString& caption) {
        pickerCaptions.append(caption);
        return QList<TCommodity*>{comm(6), comm(7)};
    };
    // Entering the page names the group by its security set or its index.
    ds->FZXGs()[3].miSetIndex = 9000;
    frame->mSetList(9000, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    EXPECT_EQ(frame->ShownGroupId(), 3);
    frame->mSetList(1, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    EXPECT_EQ(frame->ShownGroupId(), 1);
    grab(QStringLiteral("i20-page-groups.png"));

    // One tab per group, then the three commands.
    ASSERT_EQ(frame->ClassTabs().size(), 5 + 3);
    EXPECT_EQ(frame->ClassTabs()[5].mLabel, QStringLiteral("+ 添加组合"));
    EXPECT_EQ(frame->ClassTabs()[6].mLabel, QStringLiteral("  管理自选"));
    EXPECT_EQ(frame->ClassTabs()[7].mLabel, QStringLiteral("- 删除自选"));
    clickTab(frame->CommandTab(TZXListFrame::kAddGroupTab));
    // Adding a group calls FOnEditGroups with mode 1 and the shown group's index 1.
    EXPECT_EQ(edits, (QList<std::pair<int, int>>{{1, 1}}));

    // The management menu, 72 pixels above its tab.
    const int mgr = frame->CommandTab(TZXListFrame::kManageTab);
    clickTab(mgr);
    QMenu* menu = frame->ManageMenu();
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }, 2000));
    const QPoint tabTop = frame->TabStrip()->mapToGlobal(frame->ClassTabs()[mgr].mRect.topLeft());
    EXPECT_EQ(menu->pos().y(), tabTop.y() - TZXListFrame::kMenuLift);
    QStringList texts;
    for (QAction* a : menu->actions()) texts.append(a->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("添加自选"), QStringLiteral("导入自选"), QStringLiteral("编辑自选")}));
    // The second action calls FOnImport; the third calls FOnEditGroups with mode 0 and index 1.
    menu->actions()[1]->trigger();
    menu->actions()[2]->trigger();
    menu->hide();
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(edits.value(1), (std::pair<int, int>{0, 1}));

    // The panel strip opens and closes the information area.
    const int gridH = frame->Grid()->height();
    QTest::mouseClick(frame->InfoStrip(), Qt::LeftButton);
    EXPECT_TRUE(frame->InfoPanelOpen());
    EXPECT_EQ(frame->Grid()->height(), gridH - TZXListFrame::kInfoAreaHeight);
    QTest::mouseClick(frame->InfoStrip(), Qt::LeftButton);
    EXPECT_EQ(frame->Grid()->height(), gridH);

    // An empty group: the images in place of the grid, centred 50 pixels apart.
    clickTab(2);
    EXPECT_EQ(frame->ShownGroupId(), 2);
    EXPECT_TRUE(frame->IsEmptyLook());
    EXPECT_FALSE(frame->Grid()->isVisible());
    QToolButton* add = frame->AddImage();
    QToolButton* imp = frame->ImportImage();
    ASSERT_TRUE(add->isVisible() && imp->isVisible());
    const QRect a = add->geometry(), b = imp->geometry();
    // QRect::right() is inclusive, hence the -1 in the gap between the two images.
    EXPECT_EQ(b.left() - a.right() - 1, TZXListFrame::kImageGap);
    // The pair's midpoint may be off the frame's centre by one pixel from integer halving.
    EXPECT_LE(std::abs((a.left() + b.right()) / 2 - frame->width() / 2), 1);
    EXPECT_EQ(a.top(), b.top());
    grab(QStringLiteral("i20-page-empty.png"));
    QTest::mouseClick(imp, Qt::LeftButton);
    EXPECT_EQ(imports, 2);
    // The picker returns comm(6) and comm(7); they are appended to the empty group, which ends the
    // empty look.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(pickerCaptions, QStringList{QStringLiteral("选择自选股")});
    EXPECT_EQ(members(2), (QStringList{code(6), code(7)}));
    EXPECT_FALSE(frame->IsEmptyLook());
    EXPECT_TRUE(frame->Grid()->isVisible());
    EXPECT_EQ(rows(), (QStringList{code(6), code(7)}));
    // Held securities are not added twice.
    frame->mAddSecurities({comm(6)});
    EXPECT_EQ(members(2), (QStringList{code(6), code(7)}));
}

// The group's quotes asked from the demo server arrive and keep arriving.
class CountingZXPage : public TZXListFrame {
public:
    using TZXListFrame::TZXListFrame;
    int pushes = 0;
    void mDispZXList(int i) override
    {
        ++pushes;
        TZXListFrame::mDispZXList(i);
    }
};

class ZXPageServer : public harness::PageSuite {};

TEST_F(ZXPageServer, TheShownGroupsQuotesArriveAndArePushed)
{
    ASSERT_NE(term, nullptr);
    demo::Market& market = server->server->market();
    QStringList codes;
    int first = -1;
    // Takes the first three securities that the terminal's registry knows and that have a nonzero
    // last price; first is the market index of the first one.
    for (size_t gid = 0; gid < market.securities().size() && codes.size() < 3; ++gid) {
        const demo::Security& s = market.securities()[gid];
        const QString c = QString::fromLatin1(wire::prefixText(demo::exchangePrefix(s.exc)) + s.code);
        if (!term->ds.mRegistry().mGetCommByCode(c) || !market.quote(int(gid)).last) continue;
        if (first < 0) first = int(gid);
        codes.append(c);
    }
    ASSERT_EQ(codes.size(), 3);
    // The group is appended, so its index is the last one, and it is removed again at the end.
    term->ds.FZXGs().append(group(900, QStringLiteral("测试组"), codes));
    const int idx = int(term->ds.FZXGs().size()) - 1;
    auto* page = TQxBaseFrame::mMake<CountingZXPage>(nullptr);
    page->resize(900, 400);
    page->show();
    term->show(page);
    page->mSetList(idx, fidXH, 0xFFFF, -1, stNoSort);
    const int price = ColumnOfField(page->Columns(), fidXJ);
    ASSERT_GE(price, 0);
    ASSERT_TRUE(waitFor([&] { return page->pushes >= 1; }, 10000));
    // Four rows: the header row and one per member.
    EXPECT_EQ(page->RowCount(), 4);
    for (int r = 1; r <= 3; ++r) EXPECT_NE(page->CellText(price, r), QStringLiteral("--")) << r;
    // A new price of the first member is pushed and shown.
    const demo::Security& s = market.securities()[size_t(first)];
    // Pinned seven raw units above the last price; with prec 2, a last of 1234 pins 1241, which is
    // shown as "12.41".
    const uint32_t pinned = market.quote(first).last + 7;
    market.pinPrice(first, pinned, 0);
    server->server->pushRound();
    const QString expected = QString::number(pinned / std::pow(10.0, s.prec), 'f', s.prec);
    EXPECT_TRUE(waitFor([&] { return page->CellText(price, 1) == expected; }, 10000)) << page->CellText(price, 1).toStdString();
    EXPECT_GE(page->pushes, 2);
    market.pinPrice(first, 0, 0);
    // Cleanup runs in reverse: data stopped, page detached and freed, group removed, then a wait
    // of up to 3 seconds for subscriptions to reach zero, with its result ignored.
    page->mStopData();
    term->show(nullptr);
    TQxBaseFrame::mFree(page);
    term->ds.FZXGs().removeAt(idx);
    waitFor([] { return server->server->subscriptionCount() == 0; }, 3000);
}

}  // namespace
