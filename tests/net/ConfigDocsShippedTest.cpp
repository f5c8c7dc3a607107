// The default config.xml and custom.xml shipped in the program folder: a
// fresh installation starts from them, so every reader must find what the
// terminal needs there.
#include "ConfigDocsTestUtil.h"

#include "net/ConfigDocs.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>

#ifndef VELMORA_DIST_FILES_DIR
#error "VELMORA_DIST_FILES_DIR must name the dist-files folder"
#endif

using cfgtest::ProgramDir;

namespace {

// A program folder holding copies of the shipped files (the tests never
// write into the source tree).
struct Shipped : ::testing::Test {
    // SetUp copies both shipped files into a fresh program folder; a failed ASSERT there stops the
    // test before its body runs.
    ProgramDir p;
    std::unique_ptr<TConfigDocs> docs;
    void SetUp() override
    {
        const QString src = QStringLiteral(VELMORA_DIST_FILES_DIR);
        for (const char* f : {"config.xml", "custom.xml"}) {
            const QByteArray bytes = cfgtest::readAll(src + u'/' + QLatin1String(f));
            ASSERT_FALSE(bytes.isEmpty()) << f;
            p.put(QLatin1String(f), bytes);
        }
        docs = std::make_unique<TConfigDocs>(p.dir());
        // Both documents must report Loaded; a parse failure in either shipped file stops every
        // test here.
        ASSERT_EQ(docs->mDocState(TCfgDoc::ConfigXML), TCfgDocState::Loaded);
        ASSERT_EQ(docs->mDocState(TCfgDoc::CustomXML), TCfgDocState::Loaded);
    }
    // Same order as in the field tests: the catalog comes before the sets that refer to it.
    void loadFields()
    {
        docs->mLoadPLFields();
        docs->mLoadPLDefFields();
        docs->mLoadPLSpecFields();
        docs->mResetPLCusFields();
        docs->mLoadPLCusFields();
    }
};

// The action code is the top eight bits of a command id; shifting as unsigned keeps negative ids
// from sign-extending, so 13 << 24 gives 13.
constexpr int action(int cmd) { return int(uint32_t(cmd) >> 24); }

// Each of these names must appear among the formulas read from the shipped files.
const char* const kIndicators[] = {"MA", "VOL", "MACD", "KDJ", "RSI", "BOLL", "W&R", "OBV", "BIAS", "BRAR", "CCI", "DMI",
                                   "CR", "PSY", "BBI", "KD", "DMA", "TRIX", "牛股侦探", "金钱线", "翻倍起航", "先锋量能", "飞龙在天"};

}  // namespace

TEST_F(Shipped, PointsAtTheDemoServerAndItsWebSide)
{
    // Exactly one server address is expected, on the loopback host.
    const QList<TSERVADDR> addrs = docs->mReadServerAddresses();
    ASSERT_EQ(addrs.size(), 1);
    EXPECT_STREQ(addrs[0].m_szSerIp, "127.0.0.1");
    EXPECT_EQ(addrs[0].m_nPort, 18600);

    const TWebAddresses w = docs->mReadWebAddresses();
    // Pointers to every web address member let one loop check that all of them share the same base
    // URL.
    const QString* all[] = {&w.FWebHome, &w.FWebClose, &w.FUserHome, &w.FQQLogURL, &w.FF10Home, &w.FIdxF10Home,
                            &w.FFundF10Home, &w.FBundF10Home, &w.FMarketF10Home, &w.FNewsInfoListRoot,
                            &w.FStkInfoListRoot, &w.FOilInfoListRoot, &w.FForeignExchangeInfoListRoot,
                            &w.FGoldInfoListRoot, &w.FSilverInfoListRoot, &w.FCopperInfoListRoot,
                            &w.FAluminumInfoListRoot, &w.FGoodsFuturesInfoListRoot, &w.FStockFuturesInfoListRoot,
                            &w.FForeignStockInfoListRoot, &w.FFundInfoListRoot, &w.FDebenturesInfoListRoot,
                            &w.FPopInfoRoot, &w.FQuickKeyUrl, &w.FHistoryMineURL, &w.FCurrentMineURL,
                            &w.FDownloadURL, &w.FRollURL};
    for (const QString* s : all) EXPECT_TRUE(s->startsWith("http://127.0.0.1:18680/")) << s->toStdString();
    ASSERT_GE(w.FInfoURLs.size(), 3);
    for (const TUrlRec& r : w.FInfoURLs) {
        EXPECT_FALSE(r.strName.isEmpty());
        EXPECT_TRUE(r.strURL.startsWith("http://127.0.0.1:18680/"));
    }
}

TEST_F(Shipped, ListTabsAndMenusNameTheDemoSets)
{
    const TListTabsConfig tabs = docs->mReadListTabs();
    ASSERT_GE(tabs.mTabs.size(), 10);
    QList<uint32_t> plateClasses;
    for (const TPLTabDef& t : tabs.mTabs) {
        EXPECT_FALSE(t.mSetIDs.isEmpty()) << t.mstrName.toStdString();
        // Plate tabs are collected in tab order, and each one contributes its first set id.
        if (t.meKind == pltkPlate) plateClasses << t.mSetIDs.first();
    }
    EXPECT_EQ(plateClasses, (QList<uint32_t>{20, 21, 22}));
    EXPECT_EQ(tabs.mTabs[0].mSetIDs.first(), 3u);                 // 沪深A股
    ASSERT_FALSE(tabs.mTabs2.isEmpty());
    for (const TPLTab2Def& t : tabs.mTabs2) EXPECT_FALSE(t.mItems.isEmpty());

    const QList<TClsRightMnuRec> menu = docs->mReadClassRightMenu();
    ASSERT_FALSE(menu.isEmpty());
    // Every menu entry must carry an action code from 1 to 15, and entries of type 0 must use
    // action 1.
    for (const TClsRightMnuRec& m : menu) {
        EXPECT_GE(action(m.iID), 1);
        EXPECT_LE(action(m.iID), 15);
        if (m.byType == 0) {
            EXPECT_EQ(action(m.iID), 1) << m.strName.toStdString();
        }
    }
}

TEST_F(Shipped, HotkeysFormulasAndIndicatorButtons)
{
    const QList<TCfgCmdRec> keys = docs->mReadHotkeys();
    QHash<QString, int> byCommand;
    for (const TCfgCmdRec& k : keys) {
        // A command may be defined only once; otherwise the hash below would keep only the later
        // id.
        EXPECT_FALSE(byCommand.contains(k.strCommand)) << "duplicate " << k.strCommand.toStdString();
        byCommand.insert(k.strCommand, k.iID);
        EXPECT_LE(k.strCommand.size(), 12);
        EXPECT_LE(k.strName.size(), 32);
        EXPECT_FALSE(k.strName.isEmpty());
        // An id of 0 carries no action, so only nonzero ids are checked for an action from 1 to
        // 15.
        if (k.iID != 0) {
            EXPECT_TRUE(action(k.iID) >= 1 && action(k.iID) <= 15) << k.strCommand.toStdString();
        }
    }
    // Codes run by the main window itself carry id 0.
    for (const char* c : {"03", "04", "08", "91", "97", "98", "999999"}) EXPECT_EQ(byCommand.value(c, -1), 0) << c;
    EXPECT_EQ(byCommand.value("01"), 13 << 24);     // trade details (F1)
    EXPECT_EQ(byCommand.value("05"), 6 << 24);      // intraday / K-line (F5)
    EXPECT_EQ(byCommand.value("06"), 7 << 24);      // first watch list (F6)
    EXPECT_EQ(byCommand.value("10"), 5 << 24);      // F10 page

    QSet<QString> names;
    // Formula names are collected so that the indicator list and the buttons below can be checked
    // against them.
    for (const TCfgCmdRec& f : docs->mReadFormulas()) {
        names.insert(f.strName);
        EXPECT_LE(f.strCommand.size(), 12);
    }
    for (const char* ind : kIndicators) EXPECT_TRUE(names.contains(QString::fromUtf8(ind))) << ind;

    const QList<TCommIndexRec> buttons = docs->mReadCommIndex();
    ASSERT_FALSE(buttons.isEmpty());
    // Each button must name an existing formula and carry a title.
    for (const TCommIndexRec& b : buttons) {
        EXPECT_TRUE(names.contains(b.strName)) << b.strName.toStdString();
        EXPECT_FALSE(b.strTitle.isEmpty());
    }
}

TEST_F(Shipped, FieldCatalogHoldsAll72FieldsInIdOrder)
{
    loadFields();
    const QList<TField>& cat = docs->FPLFieldSets.GetPLFields();
    // The catalog must hold exactly kFieldIDCount entries in id order, so the position of each
    // entry equals its id.
    ASSERT_EQ(cat.size(), kFieldIDCount);
    for (int i = 0; i < cat.size(); ++i) {
        const TField& f = cat[i];
        EXPECT_EQ(int(f.meID), i);
        EXPECT_FALSE(f.mstrName.isEmpty()) << i;
        EXPECT_EQ(f.mstrFontName, QStringLiteral("宋体")) << i;
        EXPECT_EQ(f.mbyFontCharset, 134) << i;
        EXPECT_TRUE(f.mbValid) << i;
        EXPECT_GT(f.miWidth, 0) << i;
        // A network field number is either 0 or the field's own id.
        EXPECT_TRUE(f.mbyNetField == 0 || f.mbyNetField == i) << i;
    }
    EXPECT_EQ(cat[fidXH].mstrName, QStringLiteral("序号"));
    EXPECT_EQ(cat[fidZhangFu].mbyNetField, fidZhangFu);
    EXPECT_TRUE(cat[fidXJ].mbDyna);
    EXPECT_EQ(cat[fidXJ].meType, ftDynamic);
    EXPECT_EQ(cat[fidZGB].meType, ftCapital);
    EXPECT_EQ(cat[fidMGSY].meType, ftFinance);
    EXPECT_EQ(cat[fidCC].meType, ftFuture);
    EXPECT_EQ(cat[fidXH].mbyNetField, 0);
    EXPECT_TRUE(cat[fidDTSYL].mstrName.contains(QStringLiteral("市盈率")));
}

TEST_F(Shipped, EveryFamilyAndSpecialListHasColumns)
{
    loadFields();
    const TPLFieldSets& s = docs->FPLFieldSets;
    // Every family needs at least ten default columns with three fixed, starting with fidXH; its
    // user set must equal its default set.
    for (int lft = 0; lft < kListFieldsTypeCount; ++lft) {
        EXPECT_GE(s.mGetDefFields(lft).size(), 10) << lft;
        EXPECT_EQ(s.mGetFixedColCnt(lft), 3) << lft;
        EXPECT_EQ(s.mGetDefFields(lft)[0].meID, fidXH);
        EXPECT_EQ(s.mGetCusFields(lft), s.mGetDefFields(lft)) << "empty PLCusFields shows the defaults";
    }
    // The basic-finance page starts at column 30 of the stock set.
    const QList<TField>& stock = s.mGetDefFields(lftStock);
    ASSERT_GT(stock.size(), 40);
    EXPECT_EQ(stock[30].meID, fidZGB);
    // Each special list from pltPlate to pltInteZXG must have more columns than fixed ones, so at
    // least one of them can scroll.
    for (int plt = pltPlate; plt <= pltInteZXG; ++plt) {
        EXPECT_FALSE(s.mGetSpecFields(plt).isEmpty()) << plt;
        EXPECT_LT(s.mGetSpecFixedColCnt(plt), s.mGetSpecFields(plt).size()) << plt;
    }
    EXPECT_EQ(s.mGetSpecFields(pltStkPlank)[0].miWidth, 90);       // width overridden
}

TEST_F(Shipped, UserFileStartsEmptyWithEveryViewSetting)
{
    // A fresh user file holds no login, no CRC cache and no stock tags, but the watch-list nodes
    // must already exist.
    EXPECT_EQ(docs->mReadUser(), TStoredLogin{});
    EXPECT_EQ(docs->mReadCRCs(), TCRCCache{});
    EXPECT_TRUE(docs->mReadStockTags().isEmpty());
    EXPECT_FALSE(docs->GetZXGsNode().isNull());
    EXPECT_FALSE(docs->GetImportZXNode().isNull());
    EXPECT_EQ(docs->mReadPanelWidth().miWidth, 210);
    EXPECT_EQ(docs->mReadNewsHeight(), TNewsHeightSettings{});
    const std::optional<TZSSettings> zs = docs->mReadZSSettings();
    ASSERT_TRUE(zs.has_value());
    EXPECT_EQ(*zs, (TZSSettings{1, 0, true, 915, 925}));
    const std::optional<TASSettings> as = docs->mReadASSettings();
    ASSERT_TRUE(as.has_value());
    EXPECT_EQ(as->klineType, 7);
    EXPECT_EQ(as->inds[0], QList<TIndSetting>{(TIndSetting{0, QStringLiteral("MA")})});
    EXPECT_EQ(as->inds[2], QList<TIndSetting>{(TIndSetting{0, QStringLiteral("MACD")})});
    EXPECT_EQ(docs->mReadOverlySettings(), TOverlySettings{});

    // Writing back what was read changes the saved file in no byte.
    ASSERT_TRUE(docs->mSaveCustomXML());
    const QByteArray saved = p.get(QStringLiteral("custom.xml"));
    docs->mWritePanelWidth(docs->mReadPanelWidth());
    docs->mWriteZSSettings(*zs);
    docs->mWriteASSettings(*as);
    docs->mWriteOverlySettings(*docs->mReadOverlySettings());
    ASSERT_TRUE(docs->mSaveCustomXML());
    EXPECT_EQ(p.get(QStringLiteral("custom.xml")), saved);

    // The plate classes of the demo server fill the screener's range conditions.
    EXPECT_TRUE(docs->mSetCSSPlateNames(QStringLiteral("行业"), QStringLiteral("银行行业;证券行业")));
    EXPECT_TRUE(docs->mSetCSSPlateNames(QStringLiteral("概念"), QStringLiteral("芯片")));
    EXPECT_TRUE(docs->mSetCSSPlateNames(QStringLiteral("地域"), QStringLiteral("北京")));
}
