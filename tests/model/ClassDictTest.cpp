// Classification and list tabs: parsing, the plate and crude-oil rules, and
// writing a document that reads back the same.
#include "model/ClassDict.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

namespace {

// The sample holds three areas, an `other` element that is not an area and has to be skipped, and
// sets whose class and mode attributes give the commodity kind and plate flag checked below. Set
// 62 carries class 200, which the expectations map to the "other stock" kind.
const char kClassDict[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<classdict>
 <area name="沪深">
  <group name="A股">
   <set id="1" name="上证A股" class="1" mode="0"/>
   <set id="2" name="深证A股" class="1" mode="0"/>
  </group>
  <group name="指数"><set id="9" name="沪深指数" class="0" mode="1"/></group>
 </area>
 <other><set id="77" name="not an area" class="1" mode="0"/></other>
 <area name="板块">
  <group name="分类">
   <set id="40" name="行业" class="30" mode="3"/>
   <set id="41" name="概念" class="30" mode="4"/>
  </group>
 </area>
 <area name="商品">
  <group name="原油">
   <set id="60" name="美国原油" class="1" mode="0"/>
   <set id="61" name="布伦特油" class="7" mode="0"/>
   <set id="62" name="奇怪的类" class="200" mode="0"/>
  </group>
 </area>
</classdict>
)";

}  // namespace

TEST(ClassDict, ParsesAreasGroupsAndSetsInDocumentOrder)
{
    TClassDict dict;
    QString error;
    // On failure parseClassDict returns false and puts a message in error, which is printed so a
    // broken parse shows why.
    ASSERT_TRUE(parseClassDict(kClassDict, dict, &error)) << qPrintable(error);
    ASSERT_EQ(dict.mAreas.size(), 3);   // "other" is not an area
    EXPECT_EQ(dict.mAreas[0].mstrName, "沪深");
    ASSERT_EQ(dict.mAreas[0].mGroups.size(), 2);
    EXPECT_EQ(dict.mAreas[0].mGroups[0].mSets[1].mstrName, "深证A股");

    // commSetsOf flattens the sets in area, group, set order. The table below shows the mapping:
    // class 1 in 沪深 gives a stock, class 0 with mode 1 an index, class 30 a plate with mbPlateSet,
    // classes 1 and 7 under 商品 a commodity, and the unknown class 200 an other stock.
    const QList<TCommSetRec> sets = commSetsOf(dict);
    struct Expect { uint32_t id; TCommodityType type; bool plate; };
    const Expect expected[] = {
        {1, ctSTOCK, false}, {2, ctSTOCK, false}, {9, ctINDEX, false},
        {40, ctPLANK, true}, {41, ctPLANK, true},
        {60, ctCOMM, false}, {61, ctCOMM, false}, {62, ctOTHER_STOCK, false},
    };
    // The size is asserted first so that a short list stops the test instead of being indexed out
    // of range.
    ASSERT_EQ(sets.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(sets[qsizetype(i)].mcID, expected[i].id) << i;
        EXPECT_EQ(sets[qsizetype(i)].meCommType, expected[i].type) << i;
        EXPECT_EQ(sets[qsizetype(i)].mbPlateSet, expected[i].plate) << i;
    }
}

TEST(ClassDict, MalformedDocumentsAreRefusedAndLeaveNothing)
{
    // Four failures: empty input, elements left unclosed, text that is not XML, and a closing tag
    // that does not match.
    const QByteArray bad[] = {"", "<classdict><area name=\"x\"><group>", "not xml at all",
                              QByteArray(kClassDict).replace("</classdict>", "</wrong>")};
    for (const QByteArray& b : bad) {
        TClassDict dict;
        // A stale area is loaded first, so the empty check shows that a failed parse clears the
        // output and leaves no old or partial content.
        dict.mAreas.append(TClassArea{"stale", {}});
        QString error;
        EXPECT_FALSE(parseClassDict(b, dict, &error)) << b.constData();
        EXPECT_TRUE(dict.mAreas.isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ClassDict, WrittenDocumentReadsBackEqual)
{
    TClassDict in;
    ASSERT_TRUE(parseClassDict(kClassDict, in));
    // The name carries &, <, quotes and non-ASCII text, so the round trip only compares equal if
    // the writer escapes them.
    in.mAreas[0].mstrName = "A & B <\"引号\">";
    const QByteArray xml = writeClassDict(in);
    TClassDict out;
    ASSERT_TRUE(parseClassDict(xml, out));
    EXPECT_EQ(out, in);
}

TEST(ClassDict, DocumentDeclaredAsGbkIsDecoded)
{
    QByteArray utf8(kClassDict);
    // The declaration is switched to GBK and the text is re-encoded, so the parser must honour the
    // declared encoding instead of assuming UTF-8. The validity assert stops the test where Qt has
    // no GBK codec.
    utf8.replace("encoding=\"UTF-8\"", "encoding=\"GBK\"");
    QStringEncoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    const QByteArray bytes = gbk.encode(QString::fromUtf8(utf8));
    TClassDict dict;
    QString error;
    ASSERT_TRUE(parseClassDict(bytes, dict, &error)) << qPrintable(error);
    EXPECT_EQ(dict.mAreas[0].mGroups[0].mSets[0].mstrName, "上证A股");
}

TEST(ListTabs, ReadsBothTabListsAndWritesThemBack)
{
    // SrvAddr is unrelated and must be ignored. Per the assertions, PLTabs types 0, 1 and 2 give
    // the normal, plate and oil kinds, and the unknown type 9 falls back to normal. PLTabs2 items
    // carry their own display names.
    const char config[] = R"(<config>
  <SrvAddr><a ip="127.0.0.1" port="1"/></SrvAddr>
  <PLTabs>
    <tab name="沪深" type="0"><cs csID="1"/><cs csID="2"/></tab>
    <tab name="板块" type="1"><cs csID="40"/></tab>
    <tab name="商品" type="2"><cs csID="60"/><cs csID="61"/></tab>
    <tab name="未知" type="9"/>
  </PLTabs>
  <PLTabs2><tab name="综合"><cs csID="1" name="沪A"/><cs csID="9" name="指数"/></tab></PLTabs2>
</config>)";
    TListTabsConfig tabs;
    ASSERT_TRUE(parseListTabs(config, tabs));
    // All four tabs are kept, including the empty one of unknown type.
    ASSERT_EQ(tabs.mTabs.size(), 4);
    EXPECT_EQ(tabs.mTabs[0].mSetIDs, (QList<uint32_t>{1, 2}));
    EXPECT_EQ(tabs.mTabs[1].meKind, pltkPlate);
    EXPECT_EQ(tabs.mTabs[2].meKind, pltkOil);
    EXPECT_EQ(tabs.mTabs[3].meKind, pltkNormal);
    ASSERT_EQ(tabs.mTabs2.size(), 1);
    EXPECT_EQ(tabs.mTabs2[0].mItems[1], (TPLTabObj{9, "指数"}));

    TListTabsConfig back;
    // writeListTabs gives only the inner elements, so they are wrapped in a config element before
    // being read back.
    ASSERT_TRUE(parseListTabs("<config>" + writeListTabs(tabs) + "</config>", back));
    EXPECT_EQ(back, tabs);

    TListTabsConfig none;
    // A config without either list is still a success, with both lists empty.
    ASSERT_TRUE(parseListTabs("<config/>", none));
    EXPECT_TRUE(none.mTabs.isEmpty() && none.mTabs2.isEmpty());
}
