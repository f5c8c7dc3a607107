// TCommandManager: filling from the registry and the configured commands,
// the ranking of matches, the three match filters, and freeing items once.
#include "model/CommandManager.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kSG = wire::prefixWord('S', 'G');

TExcInfo exchange(uint16_t prefix)
{
    TExcInfo e;
    e.mwPrefix = prefix;
    e.mpTradeTime = {TTradeTime{{{930, 1130}, {1300, 1500}}}};
    return e;
}

TCODE_RECORD entry(const QByteArray& code, TCommodityType type, const QByteArray& py)
{
    TCODE_RECORD r;
    r.m_code = code;
    r.m_name = "N" + code;
    r.m_pinyin = py;
    r.m_type = type;
    r.m_prec = 2;
    r.m_volUnit = 100;
    return r;
}

// The "Hotkeys" / "Formulas" records as the configuration reader gives them.
struct Rec {
    int iID;
    QString strCommand;
    QString strName;
};

// SH (0), SZ (1) and SG (2); the manager follows the registry.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        reg.setObserver(&cm);
        reg.mLoadMarketBase({exchange(wire::kPrefixSH), exchange(wire::kPrefixSZ), exchange(kSG)});
        reg.mLoadCodeTable(0, {entry("000001", ctINDEX, "SZZS"), entry("600000", ctSTOCK, "PFYH"),
                               entry("601988", ctSTOCK, "ZGYH`ZGYX"), entry("510600", ctETF, "SZ50")});
        reg.mLoadCodeTable(1, {entry("000012", ctSTOCK, "NBA"), entry("159915", ctETF, "CYB"),
                               entry("300999", ctSTOCK, "CYBX"), entry("399600", ctINDEX, "ZZ600")});
        reg.mLoadCodeTable(2, {entry("AU9999", ctSTOCK, "HJ")});
    }

    // Full codes (securities) or commands (others) of the ranked matches.
    QStringList matches(const QString& input, TMatchType mt = TMatchType::mtNormal)
    {
        cm.mPrepareMatchData(input, mt);
        QStringList out;
        for (int i = 0; i < cm.miMatchNum(); ++i) {
            const TCmdIndex* x = cm.mMatch(i);
            out << (x->mpCmdItem->meCmdType == cdtCommodity ? x->mpCmdItem->mstrCode : x->mstrCmd);
        }
        return out;
    }

    TSecurityRegistry reg;
    TCommandManager cm{&reg};
};

}  // namespace

TEST_F(Wizard, FollowsTheRegistryOneKeyForTheCodeAndOnePerPinyinForm)
{
    // 9 securities, one code key each, 10 pinyin keys (SH601988 has two).
    EXPECT_EQ(cm.mItemCount(), 9);
    EXPECT_EQ(cm.mIndexCount(), 19);
    cm.mPrepareMatchData("SH601988", TMatchType::mtNormal);
    ASSERT_EQ(cm.miMatchNum(), 1);
    const TCmdItem* item = cm.mMatch(0)->mpCmdItem;
    EXPECT_EQ(item->meCmdType, cdtCommodity);
    EXPECT_EQ(item->miExc, 0);
    EXPECT_EQ(item->miID, 2);
    EXPECT_EQ(item->mstrName, "N601988");
    EXPECT_EQ(item->mbyRefCnt, 3);
    EXPECT_EQ(cm.mMatch(0)->mstrSort, "0001SH601988");
}

TEST_F(Wizard, BothFormsOfABackquoteSeparatedPinyinFindTheSecurity)
{
    EXPECT_EQ(matches("ZGYH"), QStringList{"SH601988"});
    EXPECT_EQ(matches("zgyx"), QStringList{"SH601988"});
    // Both keys contain "ZGY": one item, reached twice.
    cm.mPrepareMatchData("ZGY", TMatchType::mtNormal);
    ASSERT_EQ(cm.miMatchNum(), 2);
    EXPECT_EQ(cm.mMatch(0)->mpCmdItem, cm.mMatch(1)->mpCmdItem);
    EXPECT_EQ(cm.mMatch(0)->mstrCmd, "ZGYH");
}

TEST_F(Wizard, FourDigitsRankTheCodesEndingWithThemFirst)
{
    // SZ000012 is a stock and would rank before the index by kind alone.
    EXPECT_EQ(matches("0001"), (QStringList{"SH000001", "SZ000012"}));
    // Three digits: plain ranking, stocks first.
    EXPECT_EQ(matches("001").first(), "SZ000012");
}

TEST_F(Wizard, AnExactPinyinFormRanksBeforeLongerOnes)
{
    // The fund's form equals the input; the stock's only starts with it.
    EXPECT_EQ(matches("cyb"), (QStringList{"SZ159915", "SZ300999"}));
}

TEST_F(Wizard, CodesBeforePinyinThenStocksIndexesOthersThenPosition)
{
    // "600": codes SH600000 (stock, at 3), SZ399600 (index, at 6),
    // SH510600 (fund, at 6); pinyin ZZ600 (index, at 3).
    EXPECT_EQ(matches("600"), (QStringList{"SH600000", "SZ399600", "SH510600", "SZ399600"}));
    EXPECT_EQ(cm.mMatch(0)->mstrSort, "0003SH600000");
    EXPECT_EQ(cm.mMatch(3)->mstrSort, "1103ZZ600");
    // Markets other than SH and SZ rank as "other" whatever their kind.
    EXPECT_EQ(matches("9999").first(), "SGAU9999");
    EXPECT_EQ(cm.mMatch(0)->mstrSort.left(2), "02");
}

TEST_F(Wizard, MatchFiltersByWindow)
{
    cm.mAddCmd(cdtHotKey, 0x01000000, "KD1", "KD1", "行情列表");
    cm.mAddCmd(cdtFormula, 3, "KDJ", "KDJ", "KDJ");
    reg.mLoadCodeTable(2, {entry("KD0001", ctSTOCK, "KDGF")});
    struct Case {
        TMatchType mt;
        QStringList expected;
    };
    const Case cases[] = {
        {TMatchType::mtNormal, {"KD1", "SGKD0001", "SGKD0001"}},
        {TMatchType::mtSelectComm, {"SGKD0001", "SGKD0001"}},
        {TMatchType::mtAnalyze, {"KD1", "KDJ", "SGKD0001", "SGKD0001"}},
    };
    for (const Case& c : cases) EXPECT_EQ(matches("KD", c.mt), c.expected) << int(c.mt);
}

TEST_F(Wizard, ReplacingConfiguredCommandsKeepsOneSetAndTheSecurities)
{
    const QList<Rec> hot = {{218103808, "01", "成交明细"}, {0, "03", "上证指数"}, {0, " ", "blank"}};
    cm.mReplaceCmds(cdtHotKey, hot);
    cm.mReplaceCmds(cdtHotKey, hot);
    cm.mReplaceCmds(cdtFormula, QList<Rec>{{0, "MA", "MA"}});
    EXPECT_EQ(cm.mItemCount(), 9 + 2 + 1);
    cm.mPrepareMatchData("01", TMatchType::mtNormal);
    ASSERT_GE(cm.miMatchNum(), 1);
    const TCmdItem* first = cm.mMatch(0)->mpCmdItem;   // exact command first
    EXPECT_EQ(first->meCmdType, cdtHotKey);
    EXPECT_EQ(first->miID, 218103808);
    EXPECT_EQ(first->miExc, -1);
    EXPECT_EQ(first->mstrCode, "01");
    EXPECT_EQ(cm.mMatch(0)->mstrSort, "0001" "01");
}

TEST_F(Wizard, RemovingAnExchangeFreesEachItemOnceAfterItsLastKey)
{
    cm.mAddCmd(cdtHotKey, 1, "60", "60", "x");
    cm.mDelCmdByTypeAndExc(cdtCommodity, 0);
    EXPECT_EQ(cm.mItemCount(), 5 + 1);
    EXPECT_EQ(cm.mIndexCount(), 10 + 1);
    EXPECT_TRUE(matches("ZGYH").isEmpty());
    // A rebuilt code table replaces the exchange's commands, no duplicates.
    reg.mLoadCodeTable(1, {entry("000012", ctSTOCK, "NBA")});
    EXPECT_EQ(cm.mItemCount(), 2 + 1);
    EXPECT_EQ(matches("NBA"), QStringList{"SZ000012"});
    // A market base reload drops every security, hot keys stay.
    reg.mLoadMarketBase({exchange(wire::kPrefixSH)});
    EXPECT_EQ(cm.mItemCount(), 1);
    EXPECT_EQ(cm.mIndexCount(), 1);
    EXPECT_EQ(cm.miMatchNum(), 0);   // positions changed: the last matches are gone
}

TEST_F(Wizard, AddingASecurityNeedsOneOfTheRegistryWithCodeOrPinyin)
{
    TCommandManager own(&reg);
    EXPECT_FALSE(own.mAddCmd(cdtCommodity, 0, 99, "SH999999", "x"));
    EXPECT_FALSE(own.mAddCmd(cdtCommodity, 7, 0, "SH000001", "x"));
    EXPECT_TRUE(own.mAddCmd(cdtCommodity, 0, 2, "SH601988", "中国银行"));
    EXPECT_EQ(own.mIndexCount(), 3);
    EXPECT_EQ(own.mIndex(1).mpCmdItem->mstrName, "中国银行");
    EXPECT_FALSE(own.mAddCmd(cdtHotKey, 5, "", "", "empty"));
    TCommandManager noRegistry;
    EXPECT_FALSE(noRegistry.mAddCmd(cdtCommodity, 0, 1, "SH600000", "x"));
    // A security with neither code nor pinyin gets no keys.
    reg.mLoadCodeTable(2, {entry("", ctSTOCK, "")});
    EXPECT_FALSE(own.mAddCmd(cdtCommodity, 2, 0, "SG", "x"));
    EXPECT_EQ(cm.mItemCount(), 8);
}

TEST_F(Wizard, EmptyOrUnmatchedInputGivesNoMatches)
{
    EXPECT_TRUE(matches("").isEmpty());
    EXPECT_TRUE(matches("  ").isEmpty());
    EXPECT_TRUE(matches("QQQQ").isEmpty());
    EXPECT_EQ(cm.mMatch(0), nullptr);
    EXPECT_EQ(cm.mMatch(-1), nullptr);
}

TEST(KBWizRow, ColumnsCountChineseCharactersAsTwoCells)
{
    EXPECT_EQ(KBWizRowText("沪A", "600000", "浦发银行"), "沪A   600000      浦发银行");
    EXPECT_EQ(KBWizRowText("功能", "60", "沪深A股涨幅排名"), "功能  60      沪深A股涨幅排名");
    EXPECT_EQ(KBWizRowText("", "MA", "MA"), "MA                      MA");
    // Too long: nothing is cut.
    EXPECT_EQ(KBWizRowText("", "ABCDEFGHIJKL", "N"), "ABCDEFGHIJKL               N");
}
