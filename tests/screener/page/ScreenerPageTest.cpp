// The screener page end to end against the demo server: loading the
// candidates, two chosen conditions against the stocks that satisfy them,
// the chips, "+加入自选股" into group 0, strategies saved, loaded and
// deleted through "catalog.dat"; and the range dialog's input rules.
#include "screener/page/ConSelListFrame.h"
#include "screener/page/ConditionSelectStkFrame.h"

#include "model/Commodity.h"
#include "support/PageHarness.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QValidator>

#include <gtest/gtest.h>

namespace {

// Captures every message text shown through qxdlg while the object lives. The sink returns true,
// so any question counts as answered yes. This is why deleting during editing goes ahead in the
// strategy tests.
struct Messages {
    QStringList texts;
    Messages()
    {
        qxdlg::SetMessageSink([this](const QString&, const QString& text, bool) {
            texts.append(text);
            return true;
        });
    }
    // Passing an empty function removes the sink, so no capture outlives the object.
    ~Messages() { qxdlg::SetMessageSink({}); }
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }
};

// A set, so comparisons ignore the order in which the page lists stocks.
QSet<QString> codesOf(const QList<TCommodity*>& l)
{
    QSet<QString> out;
    for (const TCommodity* c : l) out.insert(c->mstrFullCode());
    return out;
}

// Finds an option button by its caption, or gives nullptr when no button has that text.
QToolButton* optionButton(TQxOptionalPanel* p, const QString& caption)
{
    for (QToolButton* b : p->mButtons)
        if (b->text() == caption) return b;
    return nullptr;
}

class ScreenerPage : public ::testing::Test {
protected:
    // One demo server and one guest terminal serve the whole suite. Each test gets a fresh page,
    // so state changed in the terminal (such as group 0) carries over between tests.
    static void SetUpTestSuite()
    {
        server = new harness::DemoServerFixture();
        ASSERT_TRUE(server->started);
        term = new harness::GuestTerminal(server->server->port());
        ASSERT_TRUE(term->useShippedCustomXml());
        ASSERT_TRUE(term->start());
    }
    static void TearDownTestSuite()
    {
        delete term;
        delete server;
    }
    void SetUp() override
    {
        page = TQxBaseFrame::mMake<TConditionSelectStkFrame>();
        page->resize(1400, 800);
        term->show(page);
        page->show();
        // The page is ready only once the whole candidate list has arrived and the first show has
        // run. After that the test also waits until the progress widget is gone or hidden.
        ASSERT_TRUE(harness::waitFor([&] { return !page->mWholeCmdtList.isEmpty() && !page->mbFirstShow; }));
        ASSERT_TRUE(harness::waitFor([&] { return !page->mShowProcess || !page->mShowProcess->isVisible(); }));
    }
    void TearDown() override
    {
        term->show(nullptr);
        TQxBaseFrame::mFree(page);
    }

    static inline harness::DemoServerFixture* server = nullptr;
    static inline harness::GuestTerminal* term = nullptr;
    TConditionSelectStkFrame* page = nullptr;
    // Built with each fixture instance, so every test captures its own messages.
    Messages messages;
};

TEST_F(ScreenerPage, TwoConditionsShowExactlyTheMatchingStocksAndAddToGroupZero)
{
    // The candidates: every stock of both exchanges, shown whole.
    QSet<QString> expectWhole;
    // The expected candidates are every ctSTOCK commodity in the SH and SZ market lists of the
    // registry.
    for (uint16_t prefix : {wire::kPrefixSH, wire::kPrefixSZ})
        for (TCommodity* c : *term->ds.mRegistry().mGetMktCommoditList(prefix))
            if (c->mBasicInfo().meCommType == ctSTOCK) expectWhole.insert(c->mstrFullCode());
    EXPECT_EQ(codesOf(page->mWholeCmdtList), expectWhole);
    // The grid shows one row more than there are stocks.
    EXPECT_EQ(page->mListFrame->RowCount(), expectWhole.size() + 1);

    // "沪A", then "最新价" 10-15元 from the quote category.
    TQxOptionalPanel* boardRow = page->mPanelOfType(1);
    // Clicking the first option in a row that has no choice yet sets mbAddSearch, so only that row
    // is applied to the current result.
    TQxOptionalPanel* priceRow = page->mPanelOfType(17);
    ASSERT_TRUE(boardRow && priceRow);
    QTest::mouseClick(optionButton(boardRow, QStringLiteral("沪A")), Qt::LeftButton);
    EXPECT_TRUE(boardRow->mbAddSearch);
    // The price row belongs to category 4 and is checked to be visible once that category is
    // shown.
    page->mShowCategory(4);
    ASSERT_TRUE(priceRow->isVisible());
    QTest::mouseClick(optionButton(priceRow, QStringLiteral("10-15元")), Qt::LeftButton);
    EXPECT_TRUE(priceRow->mbAddSearch);

    // The expected result is SH stocks priced from 10 to 15 inclusive, the same bounds the filter
    // applies for this option.
    QSet<QString> expected;
    for (TCommodity* c : *term->ds.mRegistry().mGetMktCommoditList(wire::kPrefixSH))
        if (c->mBasicInfo().meCommType == ctSTOCK && c->msNew() >= 10 && c->msNew() <= 15)
            expected.insert(c->mstrFullCode());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(codesOf(page->mShowCmdtList), expected);
    EXPECT_EQ(page->mListFrame->RowCount(), expected.size() + 1);
    EXPECT_EQ(page->mCtlgSelectInfos->mTexts(),
              (QStringList{QStringLiteral("板块：沪A"), QStringLiteral("最新价：10-15元")}));

    // Choosing again in a row that has a choice runs everything again.
    QTest::mouseClick(optionButton(priceRow, QStringLiteral("10-15元")), Qt::LeftButton);
    // A second choice in a row that already has one clears mbAddSearch. The result is computed
    // again from all candidates and comes out the same.
    EXPECT_FALSE(priceRow->mbAddSearch);
    EXPECT_EQ(codesOf(page->mShowCmdtList), expected);

    // Nothing ticked, then the first two rows ticked by their check boxes.
    QTest::mouseClick(page->btnAddZX, Qt::LeftButton);
    // Ticking goes through the cells of the fidXH column in grid rows 1 and 2, or only row 1 when
    // just one stock matches.
    EXPECT_EQ(messages.last(), QStringLiteral("请先选择要添加的股票。"));
    const int col = ColumnOfField(page->mListFrame->Columns(), fidXH);
    ASSERT_GE(col, 0);
    QList<QString> ticked;
    for (int row = 1; row <= std::min<int>(2, expected.size()); ++row) {
        QTest::mouseClick(page->mListFrame->Grid(), Qt::LeftButton, {}, page->mListFrame->CellRect(col, row).center());
        ticked.append(page->mListFrame->RowObject(row)->mstrFullCode());
    }
    EXPECT_EQ(page->mListFrame->mCheckedComms().size(), ticked.size());
    QTest::mouseClick(page->btnAddZX, Qt::LeftButton);
    EXPECT_EQ(messages.last(), QStringLiteral("已成功加入自选股！"));
    // Group 0 is the first entry of FZXGs. Each ticked code must now be among its members.
    const TCusPlank& g0 = term->ds.FZXGs().first();
    for (const QString& code : ticked)
        EXPECT_TRUE(std::any_of(g0.mMembers.begin(), g0.mMembers.end(), [&](const TZXMember& m) { return m.mstrCode == code; }))
            << code.toStdString();

    // Removing the board chip runs the price condition alone on all stocks.
    page->mCtlgSelectInfos->mChips().first()->btnDelete->click();
    // Deleting the first chip clears the board row to -1 and removes key "1" from the selection.
    // The price condition then runs over both exchanges and finds more stocks than the SH-only
    // result.
    EXPECT_EQ(boardRow->mSelectedID, -1);
    EXPECT_FALSE(page->mSelecteJson.contains(QStringLiteral("1")));
    for (const TCommodity* c : page->mShowCmdtList) EXPECT_TRUE(c->msNew() >= 10 && c->msNew() <= 15);
    EXPECT_GT(page->mShowCmdtList.size(), expected.size());
}

TEST_F(ScreenerPage, AFullCloudGroupIsNotReportedAsAdded)
{
    // Group 0 as a cloud group already holding what one upload carries.
    TCusPlank& g0 = term->ds.FZXGs().first();
    // The group is copied before it is changed and restored at the end, because the terminal is
    // shared with the other tests.
    const TCusPlank saved = g0;
    g0.mbCloud = true;
    g0.mMembers.clear();
    for (int i = 0; i < wire::kMaxUploadMembers; ++i)
        g0.mMembers.append(TZXMember{QStringLiteral("SH9%1").arg(i, 5, 10, QLatin1Char('0'))});
    ASSERT_GE(page->mShowCmdtList.size(), 1);
    page->mShowCmdtList.first()->setChecked(true);
    const QString code = page->mShowCmdtList.first()->mstrFullCode();
    QTest::mouseClick(page->btnAddZX, Qt::LeftButton);
    EXPECT_NE(messages.last(), QStringLiteral("已成功加入自选股！"));
    // The full group keeps its size and does not gain the ticked code, and the success text is not
    // shown.
    EXPECT_EQ(g0.mMembers.size(), wire::kMaxUploadMembers);
    EXPECT_TRUE(std::none_of(g0.mMembers.begin(), g0.mMembers.end(), [&](const TZXMember& m) { return m.mstrCode == code; }));
    g0 = saved;
}

TEST_F(ScreenerPage, StrategiesSaveLoadEditAndDeleteWithTheirHints)
{
    page->mSave();
    EXPECT_EQ(messages.last(), QStringLiteral("请先输入需要保存的策略名称"));
    // The name box refuses what the 33-byte name field would cut.
    QString longName(11, QChar(0x4E2D));
    // The validator works on the same limit as NameFits: eleven U+4E2D characters (33 bytes) are
    // Invalid and ten are Acceptable.
    int pos = 0;
    EXPECT_EQ(page->edtName->validator()->validate(longName, pos), QValidator::Invalid);
    longName.chop(1);
    EXPECT_EQ(page->edtName->validator()->validate(longName, pos), QValidator::Acceptable);
    page->edtName->setText(QStringLiteral("中盘"));
    page->mSave();
    EXPECT_EQ(messages.last(), QStringLiteral("请先选择条件后再保持！"));

    TQxOptionalPanel* capRow = page->mPanelOfType(7);
    ASSERT_TRUE(capRow);
    // The stub supplies the bounds 20 and 300 without opening the dialog. mChoose(5) picks the
    // custom option of the floating market value row.
    capRow->FAskRange = [](TQxOptionalPanel*, double& mn, double& mx) { mn = 20; mx = 300; return true; };
    capRow->mChoose(5);
    EXPECT_EQ(page->mCtlgSelectInfos->mTexts(), QStringList{QStringLiteral("流通市值：20-300亿元")});
    const QSet<QString> result = codesOf(page->mShowCmdtList);
    // The bounds are in 亿: 20 to 300 becomes 2,000,000,000 to 30,000,000,000, both inclusive.
    for (const TCommodity* c : page->mShowCmdtList)
        EXPECT_TRUE(c->mi64FloatValue() >= 2000000000LL && c->mi64FloatValue() <= 30000000000LL);
    page->mSave();
    EXPECT_EQ(messages.last(), QStringLiteral("保存成功，可在我的策略中查看！"));
    ASSERT_EQ(page->mCatalogGroup.size(), 1);
    // A second save under the same name reports that the strategy exists.
    page->mSave();
    EXPECT_EQ(messages.last(), QStringLiteral("策略已存在，请重命名后再保存！"));

    // Reset shows all candidates; loading the strategy brings its rows back.
    page->mReset();
    // Reset clears every row and chip and shows the whole candidate list.
    EXPECT_EQ(page->mShowCmdtList.size(), page->mWholeCmdtList.size());
    EXPECT_EQ(capRow->mSelectedID, -1);
    EXPECT_TRUE(page->mCtlgSelectInfos->mTexts().isEmpty());
    // Clicking the saved name restores the row's option and bounds and the name box. It also gives
    // the same result set as before the reset.
    page->mCatalogGroup.first()->lblName->click();
    EXPECT_EQ(capRow->mSelectedID, 5);
    EXPECT_DOUBLE_EQ(capRow->msCustomMaxValue, 300);
    EXPECT_EQ(page->edtName->text(), QStringLiteral("中盘"));
    EXPECT_EQ(codesOf(page->mShowCmdtList), result);

    // Editing renames it in place.
    page->mCatalogGroup.first()->btnEdit->click();
    // In edit mode, saving renames the existing entry instead of adding one, and then returns the
    // page to add mode.
    EXPECT_EQ(page->mMode, mtEdit);
    page->edtName->setText(QStringLiteral("中盘二"));
    page->mSave();
    EXPECT_EQ(page->mMode, mtAdd);
    EXPECT_EQ(page->mCatalogGroup.first()->lblName->text(), QStringLiteral("中盘二"));

    // A fresh page reads it from the catalog; deleting the edited one asks
    // the editing question.
    TQxBaseFrame::mFree(page);
    // The page is freed and the catalogue reloaded, so the new page builds its list only from what
    // was stored.
    term->ds.mLoadCtlg();
    page = TQxBaseFrame::mMake<TConditionSelectStkFrame>();
    ASSERT_EQ(page->mCatalogGroup.size(), 1);
    EXPECT_EQ(page->mCatalogGroup.first()->lblName->text(), QStringLiteral("中盘二"));
    page->mCatalogGroup.first()->btnEdit->click();
    page->mCatalogGroup.first()->btnDelete->click();
    // The question is asked because the strategy is being edited. The message sink answers yes, so
    // the entry is removed and the reloaded catalogue is empty.
    EXPECT_EQ(messages.last(), QStringLiteral("正在编辑中，确定要删除？"));
    EXPECT_TRUE(page->mCatalogGroup.isEmpty());
    term->ds.mLoadCtlg();
    EXPECT_TRUE(screenstrategy::Entries(term->ds.FCtlg()).isEmpty());
}

TEST(ScreenerRangeForm, TypedKeysAndOk)
{
    TQxCustomForm form(nullptr, QStringLiteral("流通股本"));
    form.mSetUnit(QStringLiteral("亿股"));
    form.show();
    // "a1-.5.2" becomes "1.52". The 'a' is refused, the '-' is not at caret 0, and the second '.'
    // is a repeat.
    QTest::keyClicks(form.edtMin, QStringLiteral("a1-.5.2"));
    EXPECT_EQ(form.edtMin->text(), QStringLiteral("1.52"));
    form.edtMin->clear();
    QTest::keyClicks(form.edtMin, QStringLiteral("-3"));
    EXPECT_EQ(form.edtMin->text(), QStringLiteral("-3"));
    EXPECT_FALSE(form.mTryAccept());   // max empty
    QTest::keyClicks(form.edtMax, QStringLiteral("-4"));
    // A maximum of -4 is below the minimum of -3, so accepting fails and the error label shows.
    EXPECT_FALSE(form.mTryAccept());
    EXPECT_TRUE(form.lblError->isVisibleTo(&form));
    // Editing the maximum hides the error label again. The second Backspace empties the field
    // before "2" is typed.
    QTest::keyClick(form.edtMax, Qt::Key_Backspace);
    EXPECT_FALSE(form.lblError->isVisibleTo(&form));
    QTest::keyClick(form.edtMax, Qt::Key_Backspace);
    QTest::keyClicks(form.edtMax, QStringLiteral("2"));
    EXPECT_TRUE(form.mTryAccept());
    EXPECT_DOUBLE_EQ(form.msMinValue, -3);
    EXPECT_DOUBLE_EQ(form.msMaxValue, 2);
}

}  // namespace

namespace {

// The default demo market (its own seed and size) at 10:31 of a trading
// day: every option of every shipped condition finds at least one stock.
TEST(ScreenerDemoMarket, EveryShippedOptionMatchesAStock)
{
    // The server runs on a database in a temporary directory with a fixed clock. Pushes come every
    // 3600 × 1000 ms, that is once an hour.
    QTemporaryDir dir;
    demo::ServerOptions o;
    o.dbPath = dir.filePath(QStringLiteral("accounts.db"));
    o.clock = QStringLiteral("at=2025-12-12T10:31");
    o.pushMs = 3600 * 1000;
    demo::DemoServer server(o);
    QString err;
    ASSERT_TRUE(server.start(&err)) << err.toStdString();
    harness::GuestTerminal term(server.port());
    ASSERT_TRUE(term.useShippedCustomXml());
    ASSERT_TRUE(term.start());
    Messages messages;
    TConditionSelectStkFrame* page = TQxBaseFrame::mMake<TConditionSelectStkFrame>();
    page->resize(1400, 800);
    term.show(page);
    page->show();
    // The first show may take up to 60000 ms on the full demo market.
    ASSERT_TRUE(harness::waitFor([&] { return !page->mbFirstShow; }, 60000));
    // One snapshot of the candidates is filtered anew for each option, so options never see each
    // other's results.
    const TScreenList whole = TQxStockSelecter::mSnapshot(page->mWholeCmdtList);
    QStringList misses;
    int options = 0;
    for (const TQxOptionalPanel* p : page->mPanelsList) {
        ASSERT_GT(p->mItemCount, 0) << p->mName.toStdString();
        const TCssOption* custom = p->mXMLNode.mCustom();
        for (int i = 0; i < p->mItemCount; ++i) {
            // The custom option is skipped because it needs bounds. Every other option starts from
            // the panel's own row with only the option replaced.
            if (custom && custom->miTag == i) continue;
            TScreenCondition r = p->mCondition();
            r.mSelectedID = i;
            TScreenList l = whole;
            TQxStockSelecter::DoExcute(l, r);
            ++options;
            if (l.isEmpty()) misses.append(QStringLiteral("%1 #%2").arg(p->mName).arg(i));
        }
    }
    // More than 60 options must be tried, and none may leave the list empty.
    EXPECT_GT(options, 60);
    EXPECT_TRUE(misses.isEmpty()) << misses.join(QStringLiteral(", ")).toStdString();
    term.show(nullptr);
    TQxBaseFrame::mFree(page);
}

}  // namespace

namespace {

// A strategy saved by the demo account reaches a terminal started elsewhere
// with its conditions; deleted, it is gone there too.
TEST(ScreenerAccount, StrategiesTravelThroughTheServer)
{
    harness::DemoServerFixture server;
    ASSERT_TRUE(server.started);
    // A login counts as done once the display has run its init step and the data service status
    // has the dsLoggedIn bit set. It waits up to 20000 ms.
    auto login = [&](harness::GuestTerminal& t) {
        if (!t.useShippedCustomXml()) return false;
        t.session.mDoLogin(harness::demoAccount());
        return harness::waitFor([&] { return t.display.afterInit > 0 && (t.ds.miStatus() & dsLoggedIn); }, 20000);
    };
    Messages messages;
    QJsonObject expected;
    {
        harness::GuestTerminal term(server.server->port());
        ASSERT_TRUE(login(term));
        TConditionSelectStkFrame* page = TQxBaseFrame::mMake<TConditionSelectStkFrame>();
        TQxOptionalPanel* row = page->mPanelOfType(19);
        ASSERT_TRUE(row);
        // The change row gets custom bounds -1.5 and 2.25 without a dialog, and the board row gets
        // option 1.
        row->FAskRange = [](TQxOptionalPanel*, double& mn, double& mx) { mn = -1.5; mx = 2.25; return true; };
        row->mChoose(5);
        page->mPanelOfType(1)->mChoose(1);
        page->edtName->setText(QStringLiteral("深市小涨"));
        page->mSave();
        EXPECT_EQ(messages.last(), QStringLiteral("保存成功，可在我的策略中查看！"));
        expected = page->mSelecteJson;
        // Waits until the catalogue and its first member both have nonzero versions. Only then is
        // the first terminal closed.
        ASSERT_TRUE(harness::waitFor([&] {
            const TCatalog& c = term.ds.FCtlg();
            return c.mui64Ver != 0 && !c.mMembers.isEmpty() && c.mMembers.first().mui64Ver != 0;
        }));
        TQxBaseFrame::mFree(page);
    }
    {
        // A second terminal with its own login must list the strategy. Loading it must restore the
        // same selection JSON and row settings.
        harness::GuestTerminal term(server.server->port());
        ASSERT_TRUE(login(term));
        TConditionSelectStkFrame* page = TQxBaseFrame::mMake<TConditionSelectStkFrame>();
        ASSERT_EQ(page->mCatalogGroup.size(), 1);
        EXPECT_EQ(page->mCatalogGroup.first()->lblName->text(), QStringLiteral("深市小涨"));
        page->mCatalogGroup.first()->lblName->click();
        EXPECT_EQ(page->mSelecteJson, expected);
        EXPECT_EQ(page->mPanelOfType(19)->mSelectedID, 5);
        EXPECT_DOUBLE_EQ(page->mPanelOfType(19)->msCustomMinValue, -1.5);
        EXPECT_EQ(page->mPanelOfType(1)->mSelectedID, 1);
        // The catalogue version is recorded before deleting, so the wait below ends once the
        // deletion has changed it.
        const int64_t before = term.ds.FCtlg().mui64Ver;
        page->mCatalogGroup.first()->btnDelete->click();
        EXPECT_EQ(messages.last(), QStringLiteral("正在编辑中，确定要删除？"));
        EXPECT_TRUE(page->mCatalogGroup.isEmpty());
        ASSERT_TRUE(harness::waitFor([&] { return term.ds.FCtlg().mui64Ver != before; }));
        TQxBaseFrame::mFree(page);
    }
    // A third terminal must find no strategies at all.
    harness::GuestTerminal term(server.server->port());
    ASSERT_TRUE(login(term));
    EXPECT_TRUE(screenstrategy::Entries(term.ds.FCtlg()).isEmpty());
}

}  // namespace
