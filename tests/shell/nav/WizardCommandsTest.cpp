// The shipped hot keys and indicators in the keyboard wizard, and what
// choosing one of them runs.
#include "model/CommandManager.h"
#include "net/ConfigDocs.h"
#include "shell/nav/NavCommands.h"

#include <gtest/gtest.h>

TEST(WizardCommands, ShippedHotKeysRankFirstAndDecodeToTheirPages)
{
    TConfigDocs docs(QStringLiteral(VELMORA_DIST_FILES_DIR));
    ASSERT_EQ(docs.mDocState(TCfgDoc::ConfigXML), TCfgDocState::Loaded);
    TCommandManager cm;
    cm.mReplaceCmds(cdtHotKey, docs.mReadHotkeys());
    cm.mReplaceCmds(cdtFormula, docs.mReadFormulas());

    // "60": the list of 沪深A股 by rise, descending.
    cm.mPrepareMatchData(QStringLiteral("60"), TMatchType::mtNormal);
    ASSERT_GE(cm.miMatchNum(), 1);
    const TCmdItem* hot = cm.mMatch(0)->mpCmdItem;
    EXPECT_EQ(hot->meCmdType, cdtHotKey);
    EXPECT_EQ(hot->mstrName, QStringLiteral("沪深A股涨幅排名"));
    const TNavCommand cmd = DecodeNavCommand(uint32_t(hot->miID));
    EXPECT_EQ(cmd.meAction, caPriceList);
    EXPECT_EQ(cmd.miSetIndex, 2);
    EXPECT_EQ(cmd.meSortField, fidZhangFu);
    EXPECT_EQ(cmd.meSortType, stDescend);

    // "999999" has no number: its code opens the K-line page of SH000001.
    cm.mPrepareMatchData(QStringLiteral("999999"), TMatchType::mtNormal);
    ASSERT_EQ(cm.miMatchNum(), 1);
    EXPECT_EQ(cm.mMatch(0)->mpCmdItem->miID, 0);
    EXPECT_EQ(DecodeHotKeyCode(cm.mMatch(0)->mpCmdItem->mstrCode).mstrFullCode, "SH000001");

    // Indicators only while the analysis chart is the current page.
    cm.mPrepareMatchData(QStringLiteral("macd"), TMatchType::mtNormal);
    EXPECT_EQ(cm.miMatchNum(), 0);
    cm.mPrepareMatchData(QStringLiteral("macd"), TMatchType::mtAnalyze);
    ASSERT_EQ(cm.miMatchNum(), 1);
    EXPECT_EQ(cm.mMatch(0)->mpCmdItem->meCmdType, cdtFormula);
    EXPECT_EQ(cm.mMatch(0)->mpCmdItem->mstrCode, "MACD");
}
