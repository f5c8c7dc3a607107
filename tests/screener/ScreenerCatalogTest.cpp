// The condition catalogue as shipped, the selection and its chips, the range
// dialog's input rules and the strategies kept in "catalog.dat".
#include "screener/ScreenerCatalog.h"

#include "support/DemoHarness.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds the catalogue from the CSS element of the shipped custom.xml, after filling every
// condition named 行业 with three plate texts and one empty entry. It uses EXPECT rather than ASSERT
// because gtest's ASSERT macros only work in functions that return void.
TCssCatalog shipped()
{
    QFile f(QStringLiteral(VELMORA_DIST_FILES_DIR "/custom.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    EXPECT_TRUE(bool(doc.setContent(&f)));
    QDomElement css = doc.documentElement().firstChildElement(QStringLiteral("CSS"));
    // The plate lists arrive with the plate classes.
    for (QDomElement c = css.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        for (QDomElement d = c.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
            if (d.attribute(QStringLiteral("Name")) == QStringLiteral("行业"))
                d.setAttribute(QStringLiteral("Content"), QStringLiteral("银行;券商;;保险"));
    // The patched Content "银行;券商;;保险" has an empty entry between the two semicolons.
    // ShippedCatalogueReadsAsRows expects only three texts, so the loaded list must drop that
    // empty entry.
    return TCssCatalog::mLoad(css);
}

TEST(ScreenerCatalog, ShippedCatalogueReadsAsRows)
{
    // The catalogue must have five categories, the first named 范围. The industry condition (type 3)
    // is multi-choice and filled from outside, and its Content becomes one option per plate text.
    // Floating shares (type 5) carries a custom option with a unit.
    const TCssCatalog cat = shipped();
    ASSERT_EQ(cat.mCategories.size(), 5);
    EXPECT_EQ(cat.mCategories[0].mstrName, QStringLiteral("范围"));
    // mFind looks a condition up by its type number and gives nullptr when the catalogue has none
    // of that type, as the lookup of type 15 below shows.
    const TCssCondition* industry = cat.mFind(3);
    ASSERT_TRUE(industry);
    EXPECT_TRUE(industry->mbFromRequire && industry->mbIsMore);
    EXPECT_EQ(industry->mContent, (QStringList{QStringLiteral("银行"), QStringLiteral("券商"), QStringLiteral("保险")}));
    // Each plate text becomes a shown option whose miTag is its index in the content list, so 保险,
    // the third text, carries tag 2.
    ASSERT_EQ(industry->mShownOptions().size(), 3);
    EXPECT_EQ(industry->mShownOptions()[2].miTag, 2);
    const TCssCondition* floatShares = cat.mFind(5);
    ASSERT_TRUE(floatShares && floatShares->mCustom());
    // Tag 6 is the option number that a range choice uses as its selected id; SetRange(sel, 5, 6,
    // ...) in the next test relies on it.
    EXPECT_EQ(floatShares->mCustom()->miTag, 6);
    EXPECT_EQ(floatShares->mCustom()->mstrUnit, QStringLiteral("亿股"));
    // Every type of the shipped catalogue has a filter of its own.
    for (const TCssCategory& c : cat.mCategories)
        for (const TCssCondition& d : c.mConditions) EXPECT_TRUE(d.miType >= 1 && d.miType <= 19) << d.miType;
    // Type 15 is inside the 1..19 range, but the shipped catalogue has no condition of that type.
    EXPECT_EQ(cat.mFind(15), nullptr);
}

TEST(ScreenerCatalog, SelectionRoundTripsAndGivesChips)
{
    const TCssCatalog cat = shipped();
    QJsonObject sel;
    // SetPlain stores a plain option under a condition type. SetRange stores an option together
    // with its lower and upper bounds.
    screensel::SetPlain(sel, 1, 3);
    screensel::SetRange(sel, 5, 6, 0.5, 1.25);
    screensel::SetPlain(sel, 3, 1);
    screensel::SetPlain(sel, 17, -1);   // no selection: no chip, no row
    screensel::SetPlain(sel, 4, 9);     // past the (empty) concept list: no chip
    screensel::SetPlain(sel, 42, 0);    // no such condition
    // ToText followed by FromText must give back the same object, including the entries with
    // option -1, option 9 and type 42, which produce no chip.
    const std::optional<QJsonObject> back = screensel::FromText(screensel::ToText(sel));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sel);
    QStringList chips;
    QList<int> types;
    // Chips come out only for types 1, 3 and 5. Type 17 holds -1, option 9 of type 4 points past
    // the empty concept list, and type 42 is not in the catalogue.
    for (const screensel::TChip& c : screensel::Chips(cat, *back)) {
        chips.append(c.mstrText);
        types.append(c.miType);
    }
    // Industry option 1 maps to 券商 because the empty entry was dropped from 银行;券商;;保险. The range
    // chip joins the two bounds formatted by FormatBound with the unit 亿股.
    EXPECT_EQ(chips, (QStringList{QStringLiteral("板块：创业板"), QStringLiteral("行业：券商"),
                                  QStringLiteral("流通股本：0.5-1.25亿股")}));
    EXPECT_EQ(types, (QList<int>{1, 3, 5}));
    // The rows to filter by, in catalogue order, with their bounds.
    const QList<TScreenCondition> rows = screensel::Conditions(cat, *back);
    ASSERT_EQ(rows.size(), 4);   // 1, 3, 4 (kept: its index only removes nothing), 5
    EXPECT_EQ(rows[0].mType, 1);
    EXPECT_EQ(rows[3].mType, 5);
    // The range row carries the custom option 6 as its selected id, and its upper bound comes
    // through unchanged as a double.
    EXPECT_EQ(rows[3].mSelectedID, 6);
    EXPECT_DOUBLE_EQ(rows[3].msCustomMaxValue, 1.25);
    // The industry row carries all three plate texts, because the filter compares a stock's plate
    // against mContent[option].
    EXPECT_EQ(rows[1].mContent.size(), 3);
    // Text that is not an object is refused; odd members are dropped.
    EXPECT_FALSE(screensel::FromText(QStringLiteral("[1,2]")));
    EXPECT_FALSE(screensel::FromText(QStringLiteral("{\"1\":")));
    // Of the six members, only "10":1 survives Items: an integer option under a numeric key. The
    // key "x", the string "a", the fraction 2.5 and both object forms as given all drop out.
    const QJsonObject odd = *screensel::FromText(
        QStringLiteral("{\"x\":1,\"5\":{\"6\":[]},\"7\":\"a\",\"8\":{\"5\":[{\"MaxValue\":3}]},\"9\":2.5,\"10\":1}"));
    ASSERT_EQ(screensel::Items(odd).size(), 1);
    EXPECT_EQ(screensel::Items(odd)[0].miType, 10);
}

TEST(ScreenerCatalog, BoundsShowWithUpToThreeDecimals)
{
    EXPECT_EQ(screensel::FormatBound(1.0), QStringLiteral("1"));
    EXPECT_EQ(screensel::FormatBound(0.12345), QStringLiteral("0.123"));
    EXPECT_EQ(screensel::FormatBound(-2.5), QStringLiteral("-2.5"));
    EXPECT_EQ(screensel::FormatBound(-0.0001), QStringLiteral("0"));
}

// KeyAccepted decides a key from the current text and caret position. Digits always pass. A period
// passes only when the text has none yet. A minus passes only at caret 0 when the text does not
// already start with one. Backspace, Delete and Return pass, while letters, '+' and 'e' are
// refused, so no exponent form can be typed.
TEST(ScreenerRangeDialog, KeyRules)
{
    using screenrange::KeyAccepted;
    // text and caret describe the line edit before the key; key and ch are the pressed key and the
    // character it produces; ok is the expected answer.
    struct Case { const char* text; int caret; int key; char ch; bool ok; };
    const Case cases[] = {
        {"", 0, Qt::Key_5, '5', true},
        {"12", 2, Qt::Key_Period, '.', true},
        {"1.2", 3, Qt::Key_Period, '.', false},
        {"", 0, Qt::Key_Minus, '-', true},
        {"12", 0, Qt::Key_Minus, '-', true},
        {"12", 1, Qt::Key_Minus, '-', false},
        {"-12", 0, Qt::Key_Minus, '-', false},
        {"12", 2, Qt::Key_Backspace, '\b', true},
        {"12", 2, Qt::Key_Delete, 0, true},
        {"12", 2, Qt::Key_Return, '\r', true},
        {"12", 2, Qt::Key_A, 'a', false},
        {"12", 2, Qt::Key_Plus, '+', false},
        {"12", 2, Qt::Key_E, 'e', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyAccepted(QString::fromLatin1(c.text), c.caret, c.key, QChar(c.ch)), c.ok) << c.text << " " << c.ch;
}

TEST(ScreenerRangeDialog, OkChecks)
{
    using screenrange::TCheck;
    // The -9 sentinels show whether a failing Check writes its outputs: after five failures mn
    // must still be -9.
    double mn = -9, mx = -9;
    // An empty minimum gives MinEmpty and a maximum of one space gives MaxEmpty, so whitespace
    // counts as empty. Equal bounds (2 and 2) give Bad, as do min > max and a lone "-" or ".".
    EXPECT_EQ(screenrange::Check({}, QStringLiteral("2"), mn, mx), TCheck::MinEmpty);
    EXPECT_EQ(screenrange::Check(QStringLiteral("1"), QStringLiteral(" "), mn, mx), TCheck::MaxEmpty);
    EXPECT_EQ(screenrange::Check(QStringLiteral("2"), QStringLiteral("2"), mn, mx), TCheck::Bad);
    EXPECT_EQ(screenrange::Check(QStringLiteral("3"), QStringLiteral("2"), mn, mx), TCheck::Bad);
    EXPECT_EQ(screenrange::Check(QStringLiteral("-"), QStringLiteral("2"), mn, mx), TCheck::Bad);
    EXPECT_EQ(screenrange::Check(QStringLiteral("."), QStringLiteral("2"), mn, mx), TCheck::Bad);
    EXPECT_EQ(mn, -9);
    // ".5" parses as 0.5. Only on Ok are both outputs written.
    EXPECT_EQ(screenrange::Check(QStringLiteral("-1.5"), QStringLiteral(".5"), mn, mx), TCheck::Ok);
    EXPECT_DOUBLE_EQ(mn, -1.5);
    EXPECT_DOUBLE_EQ(mx, 0.5);
}

TEST(ScreenerStrategies, SaveRulesAndGroupNumbers)
{
    using screenstrategy::TSaveResult;
    TCatalog ctlg;
    uint8_t g = 0;
    // A name made only of spaces gives NoName, and hasCondition false gives NoCondition; neither
    // adds a member.
    EXPECT_EQ(screenstrategy::SaveNew(ctlg, QStringLiteral("  "), QStringLiteral("{}"), true, g), TSaveResult::NoName);
    EXPECT_EQ(screenstrategy::SaveNew(ctlg, QStringLiteral("a"), QStringLiteral("{}"), false, g),
              TSaveResult::NoCondition);
    EXPECT_TRUE(ctlg.mMembers.isEmpty());
    // Each of the ten saves gets the next group number through g (1 to 10), and its number
    // followed by ';' is appended to mstrOder.
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(screenstrategy::SaveNew(ctlg, QStringLiteral("S%1").arg(i), QStringLiteral("{\"1\":0}"), true, g),
                  TSaveResult::Saved);
        EXPECT_EQ(g, i);
    }
    EXPECT_EQ(ctlg.mstrOder, QStringLiteral("1;2;3;4;5;6;7;8;9;10;"));
    // "s3" clashes with the stored "S3", so names are compared without case. It reports Exists
    // even with ten stored, so the name check comes before the count check. An eleventh new name
    // then gives Full.
    EXPECT_EQ(screenstrategy::SaveNew(ctlg, QStringLiteral("s3"), QStringLiteral("{}"), true, g), TSaveResult::Exists);
    EXPECT_EQ(screenstrategy::SaveNew(ctlg, QStringLiteral("S11"), QStringLiteral("{}"), true, g), TSaveResult::Full);
    // Deleting the fourth frees its number for the next one.
    ctlg.mMembers.removeIf([](const TCtlgMember& m) { return m.mbyGroupID == 4; });
    // The member is removed first and its number is then taken out of mstrOder. After that,
    // Entries yields nine strategies.
    screenstrategy::RebuildOrderWithout(ctlg, 4);
    EXPECT_EQ(screenstrategy::Entries(ctlg).size(), 9);
    EXPECT_EQ(screenstrategy::SaveNew(ctlg, QStringLiteral("新"), QStringLiteral("{\"5\":1}"), true, g),
              TSaveResult::Saved);
    // The freed number 4 is handed to the next save. Its id goes to the end of mstrOder
    // ("...10;4;"), so Entries lists it last.
    EXPECT_EQ(g, 4);
    EXPECT_TRUE(ctlg.mstrOder.endsWith(QStringLiteral("10;4;")));
    EXPECT_EQ(screenstrategy::Entries(ctlg).last()->mstrName, QStringLiteral("新"));
    // SaveEdit finds a member by group number and replaces its name and JSON text (mDate). For
    // number 11, which no member has, it returns false.
    EXPECT_TRUE(screenstrategy::SaveEdit(ctlg, 4, QStringLiteral("改"), QStringLiteral("{\"5\":2}")));
    EXPECT_EQ(screenstrategy::Entries(ctlg).last()->mDate, QStringLiteral("{\"5\":2}"));
    EXPECT_FALSE(screenstrategy::SaveEdit(ctlg, 11, QStringLiteral("x"), {}));
}

// The ASCII cases put the limit at 32 UTF-8 bytes. U+4E2D takes 3 bytes, so ten take 30 and eleven
// take 33.
TEST(ScreenerStrategies, NameFitsTheWireField)
{
    // Ten Chinese characters are 30 bytes; eleven would be cut on the way.
    EXPECT_TRUE(screenstrategy::NameFits(QString(10, QChar(0x4E2D))));
    EXPECT_FALSE(screenstrategy::NameFits(QString(11, QChar(0x4E2D))));
    EXPECT_TRUE(screenstrategy::NameFits(QString(32, QLatin1Char('a'))));
    EXPECT_FALSE(screenstrategy::NameFits(QString(33, QLatin1Char('a'))));
}

TEST(ScreenerStrategies, GuestStrategiesKeepTheirConditionsInCatalogDat)
{
    harness::ensureCoreApp();
    QTemporaryDir dir;
    QJsonObject sel;
    // A range with the fractional bound 20.5 checks that the JSON text survives writing and
    // reading the catalogue unchanged.
    screensel::SetRange(sel, 7, 5, 10, 20.5);
    {
        // The service works on the temporary directory with a network library path that does not
        // exist. It is destroyed at the end of the block, before a second service reads the same
        // directory.
        TDataService ds(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
        ds.mLoadCtlg();
        uint8_t g = 0;
        ASSERT_EQ(screenstrategy::SaveNew(ds.FCtlg(), QStringLiteral("小盘"), screensel::ToText(sel), true, g),
                  screenstrategy::TSaveResult::Saved);
        ASSERT_EQ(screenstrategy::SaveNew(ds.FCtlg(), QStringLiteral("二"), QStringLiteral("{\"1\":0}"), true, g),
                  screenstrategy::TSaveResult::Saved);
        ds.mSaveCtlgToXML();
    }
    TDataService again(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    again.mLoadCtlg();
    const QList<const TCtlgMember*> entries = screenstrategy::Entries(again.FCtlg());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->mstrName, QStringLiteral("小盘"));
    // mDate holds the selection as JSON text, so FromText on it must equal the original object.
    EXPECT_EQ(screensel::FromText(entries[0]->mDate), sel);
    // Deleting the first: the order names the other member only.
    again.FCtlg().mMembers.removeIf([](const TCtlgMember& m) { return m.mbyGroupID == 1; });
    // After the rebuild and a second write, a third service reads back only member 2, and the
    // order string names 2 alone.
    screenstrategy::RebuildOrderWithout(again.FCtlg(), 1);
    again.mSaveCtlgToXML();
    TDataService third(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    third.mLoadCtlg();
    ASSERT_EQ(screenstrategy::Entries(third.FCtlg()).size(), 1);
    EXPECT_EQ(third.FCtlg().mstrOder, QStringLiteral("2;"));
}

}  // namespace
