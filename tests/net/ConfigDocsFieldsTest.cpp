// List fields: the catalog with its defaults, default/special/user sets, and
// the editing operations that change custom.xml and reload the user sets.
#include "ConfigDocsTestUtil.h"

#include "net/ConfigDocs.h"
#include "model/ConfigDocsXml.h"

#include <gtest/gtest.h>

#include <memory>

using cfgtest::ProgramDir;

namespace {

// A catalog of six fields (ids 0-5), a stock default set with three fixed
// columns, an index default set, one special set and a user stock set.
const char kConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Configs>
 <PLFields>
  <F id="0" name="序号" type="1" valueType="2" isDyna="false" width="40" valid="true"/>
  <F id="1" name="名称" type="1" valueType="7" isDyna="false" width="80" fontName="宋体" fontStyles="0001" valid="true"/>
  <F id="2" name="代码" type="1" valueType="13" isDyna="0" fontStyles="1000"/>
  <F id="3" name="最新" type="0" valueType="0" isDyna="true" prec="3" width="72" fontColor="255" fontCharset="0"
     fontSize="11" fontStyles="0110" valid="1" netID="3"/>
  <F id="4" name="涨幅%" type="0" valueType="1" isDyna="true" width="66" netID="4"/>
  <F id="5" name="涨跌" type="0" valueType="14" isDyna="true" width="64" netID="5"/>
 </PLFields>
 <PLDefFields>
  <Fields type="1" fixedCols="3"><F id="0"/><F id="1"/><F id="2"/><F id="3"/><F id="4"/></Fields>
  <Fields type="0" fixedCols="2"><F id="0"/><F id="1"/><F id="4"/><F id="99"/></Fields>
 </PLDefFields>
 <PLSpecFields>
  <Fields type="3" fixedCols="1"><F id="1" width="90"/><F id="4"/></Fields>
  <Fields type="12" fixedCols="1"><F id="1"/></Fields>
 </PLSpecFields>
</Configs>
)";

// The user stock set stores a width only for ids 1 and 5, so its other positions take their
// catalog widths: 40 for id 0 and the default 70 for id 2, which has no width in the catalog.
const char kCustom[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Customs>
 <PLCusFields>
  <Fields type="1"><Field id="0"/><Field id="1" width="120"/><Field id="2"/><Field id="5" width="50"/></Fields>
 </PLCusFields>
</Customs>
)";

// Reduces a set to its id sequence, so that sets can be compared by order and membership alone.
QList<int> ids(const QList<TField>& fields)
{
    QList<int> out;
    for (const TField& f : fields) out << int(f.meID);
    return out;
}

// Reduces a set to its column widths in order, which is where stored and catalog widths show up.
QList<int> widths(const QList<TField>& fields)
{
    QList<int> out;
    for (const TField& f : fields) out << f.miWidth;
    return out;
}

// The "Field" children of a family in custom.xml as "id" or "id/width".
QStringList stored(const QDomDocument& custom, int lft)
{
    QStringList out;
    // An absent PLCusFields gives an empty list, because no "Fields" children are found under it.
    const QDomElement root = cfgxml::rootChild(custom, "PLCusFields");
    for (const QDomElement& fs : cfgxml::childElements(root, "Fields")) {
        // A group without a "type" reads as -1 and so matches no family; only the first group of
        // the family is read, because of the break below.
        if (cfgxml::attrInt(fs, "type", -1) != lft) continue;
        for (const QDomElement& f : cfgxml::childElements(fs, "Field"))
            out << (f.hasAttribute("width") ? f.attribute("id") + "/" + f.attribute("width") : f.attribute("id"));
        break;
    }
    return out;
}

// Each test opens the documents itself; open can be called again to reread the program folder,
// which replaces docs.
struct Fields : ::testing::Test {
    ProgramDir p;
    std::unique_ptr<TConfigDocs> docs;
    void open(const QByteArray& config = kConfig, const QByteArray& custom = kCustom)
    {
        p.put("config.xml", config);
        // A null custom keeps whatever custom.xml is already in the folder, such as one saved
        // earlier in the same test.
        if (!custom.isNull()) p.put("custom.xml", custom);
        docs = std::make_unique<TConfigDocs>(p.dir());
        // The catalog is loaded first, because the set loaders do nothing without it; the user
        // sets are reset just before they are loaded.
        docs->mLoadPLFields();
        docs->mLoadPLDefFields();
        docs->mLoadPLSpecFields();
        docs->mResetPLCusFields();
        docs->mLoadPLCusFields();
    }
    // The reference points into the current docs and is no longer valid once open replaces them.
    const QList<TField>& cus(int lft) const { return docs->FPLFieldSets.mGetCusFields(lft); }
};

}  // namespace

TEST(FieldDefs, FontStylesTextAndFamilies)
{
    // Read left to right, the four characters are strikeout, underline, italic and bold.
    EXPECT_EQ(parseFontStyles(u"0001"), fsBold);
    EXPECT_EQ(parseFontStyles(u"1000"), fsStrikeOut);
    EXPECT_EQ(parseFontStyles(u"0110"), fsUnderline | fsItalic);
    // A shorter string sets only its leading positions: "01" gives underline.
    EXPECT_EQ(parseFontStyles(u"01"), fsUnderline);
    // Writing uses the same order, so bold plus strikeout gives "1001".
    EXPECT_EQ(fontStylesText(fsBold | fsStrikeOut), "1001");

    const struct {
        TCommodityType type;
        TListFieldsType lft;
    } cases[] = {{ctINDEX, lftIndex}, {ctSTOCK, lftStock}, {ctPLANK, lftStock}, {ctOPTION, lftStock},
                 {ctFUTURE, lftFuture}, {ctFTR_IDX, lftFuture}, {ctCOMM, lftCommodity}, {ctEXCHANGE, lftExchange}};
    // Plank and option types share the stock family, and the future index type shares the future
    // family.
    for (const auto& c : cases) EXPECT_EQ(listFieldsTypeOf(c.type), c.lft) << int(c.type);
}

TEST_F(Fields, CatalogEntriesTakeTheDefaultsForAbsentAttributes)
{
    open();
    const QList<TField>& cat = docs->FPLFieldSets.GetPLFields();
    ASSERT_EQ(cat.size(), 6);
    // Id 2 sets only name, type, valueType, isDyna and fontStyles, so every other member checked
    // below comes from the catalog's defaults.
    const TField& code = cat[2];
    EXPECT_EQ(code.meID, fidCode);
    EXPECT_EQ(code.mstrName, "代码");
    EXPECT_EQ(code.meType, ftStatic);
    EXPECT_EQ(code.meValueType, fvtCode);
    // isDyna="0" reads as false, just as "false" does.
    EXPECT_FALSE(code.mbDyna);
    EXPECT_EQ(code.mbyPrec, 2);
    EXPECT_EQ(code.miWidth, 70);
    EXPECT_EQ(code.miFontColor, 9474192);
    EXPECT_EQ(code.mstrFontName, "System");
    EXPECT_EQ(code.mbyFontCharset, 134);
    EXPECT_EQ(code.miFontSize, 13);
    EXPECT_EQ(code.mFontStyles, fsStrikeOut);
    // An absent "valid" attribute reads as false.
    EXPECT_FALSE(code.mbValid);
    EXPECT_EQ(code.mbyNetField, 0);

    // The expected field is built from a default TField, so every member left unset here must
    // equal what the catalog gives for an absent attribute, and operator== compares all of them.
    TField xj;
    xj.meID = fidXJ;
    xj.mstrName = "最新";
    xj.meType = ftDynamic;
    xj.meValueType = fvtPrice;
    xj.mbDyna = true;
    xj.mbyPrec = 3;
    xj.miWidth = 72;
    xj.miFontColor = 255;
    xj.mbyFontCharset = 0;
    xj.miFontSize = 11;
    xj.mFontStyles = fsUnderline | fsItalic;
    xj.mbValid = true;
    xj.mbyNetField = 3;
    EXPECT_EQ(cat[3], xj);
    EXPECT_EQ(cat[1].mFontStyles, fsBold);
}

TEST_F(Fields, DefaultSpecialAndUserSets)
{
    open();
    const TPLFieldSets& s = docs->FPLFieldSets;
    EXPECT_EQ(ids(s.mGetDefFields(lftStock)), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(s.mGetFixedColCnt(lftStock), 3);
    EXPECT_EQ(ids(s.mGetDefFields(lftIndex)), (QList<int>{0, 1, 4})) << "an id outside the catalog is dropped";
    // The special plank set overrides the width of id 1 with 90, while id 4 keeps its catalog
    // width of 66.
    EXPECT_EQ(ids(s.mGetSpecFields(pltStkPlank)), (QList<int>{1, 4}));
    EXPECT_EQ(widths(s.mGetSpecFields(pltStkPlank)), (QList<int>{90, 66}));
    EXPECT_EQ(s.mGetSpecFixedColCnt(pltStkPlank), 1);
    EXPECT_TRUE(s.mGetSpecFields(12).isEmpty());

    // The stored user set with its widths; families absent from custom.xml
    // show their defaults.
    EXPECT_EQ(ids(cus(lftStock)), (QList<int>{0, 1, 2, 5}));
    EXPECT_EQ(widths(cus(lftStock)), (QList<int>{40, 120, 70, 50}));
    EXPECT_EQ(cus(lftIndex), s.mGetDefFields(lftIndex));
    // The future family has neither a default set nor a stored one; -1 and 5 lie outside the
    // families and give empty sets.
    EXPECT_TRUE(cus(lftFuture).isEmpty());
    EXPECT_TRUE(cus(-1).isEmpty());
    EXPECT_TRUE(cus(5).isEmpty());
}

TEST_F(Fields, WithoutACatalogTheSetLoadersDoNothing)
{
    // A default set with no PLFields section: nothing can be resolved, so even the fixed column
    // count stays 0.
    open("<Configs><PLDefFields><Fields type=\"1\" fixedCols=\"3\"><F id=\"0\"/></Fields></PLDefFields></Configs>");
    EXPECT_TRUE(docs->FPLFieldSets.GetPLFields().isEmpty());
    EXPECT_TRUE(docs->FPLFieldSets.mGetDefFields(lftStock).isEmpty());
    EXPECT_EQ(docs->FPLFieldSets.mGetFixedColCnt(lftStock), 0);
    EXPECT_TRUE(cus(lftStock).isEmpty());
}

TEST_F(Fields, ReplaceKeepsTheStoredWidthOfThePosition)
{
    open();
    // Position 1 held id 1 with stored width 120; it now holds id 4 and keeps that width, giving
    // "4/120".
    docs->mPLReplaceField(lftStock, 1, fidZhangFu);
    EXPECT_EQ(stored(docs->mCustomXML, lftStock), (QStringList{"0", "4/120", "2", "5/50"}));
    EXPECT_EQ(ids(cus(lftStock)), (QList<int>{0, 4, 2, 5}));
    EXPECT_EQ(cus(lftStock)[1].miWidth, 120);

    // The document is compared as serialized text, so any change by the rejected calls below would
    // fail the test.
    const QString before = docs->mCustomXML.toString();
    docs->mPLReplaceField(lftStock, 4, fidXJ);          // beyond the columns
    docs->mPLReplaceField(lftStock, -1, fidXJ);
    docs->mPLReplaceField(lftStock, 0, 6);              // not in the catalog
    docs->mPLReplaceField(7, 0, fidXJ);                 // no such family
    EXPECT_EQ(docs->mCustomXML.toString(), before);
}

TEST_F(Fields, InsertShowsTheFieldNumberedLikeTheFixedColumnCount)
{
    open();
    // The stock family has three fixed columns, so id 3 is inserted at position 2; it is stored
    // without a width and shows the catalog's 72.
    docs->mPLInsertField(lftStock, 2);
    EXPECT_EQ(stored(docs->mCustomXML, lftStock), (QStringList{"0", "1/120", "3", "2", "5/50"}));
    EXPECT_EQ(cus(lftStock)[2].meID, fidXJ);
    EXPECT_EQ(cus(lftStock)[2].miWidth, 72) << "catalog width";
    docs->mPLInsertField(lftStock, 99);                 // past the end: appended
    EXPECT_EQ(ids(cus(lftStock)), (QList<int>{0, 1, 3, 2, 5, 3}));
}

TEST_F(Fields, DeleteAndResizeWithinTheColumnsOnly)
{
    open();
    // Position 2 (id 2) is resized before the delete, so "2/99" survives and the later positions
    // shift down by one.
    docs->mPLSetFieldSize(lftStock, 2, 99);
    docs->mPLDeleteField(lftStock, 0);
    EXPECT_EQ(stored(docs->mCustomXML, lftStock), (QStringList{"1/120", "2/99", "5/50"}));
    EXPECT_EQ(widths(cus(lftStock)), (QList<int>{120, 99, 50}));

    const QString before = docs->mCustomXML.toString();
    // After the delete only three columns remain, so position 3 is beyond them and both calls are
    // rejected.
    docs->mPLDeleteField(lftStock, 3);
    docs->mPLSetFieldSize(lftStock, 3, 10);
    docs->mPLSetFieldSize(lftStock, -1, 10);
    EXPECT_EQ(docs->mCustomXML.toString(), before);
}

TEST_F(Fields, BackToDefaultStoresIdsOnlySoCatalogWidthsReturn)
{
    open();
    // The stored group is rewritten with ids only, so widths stored earlier (120, 50) are lost and
    // catalog widths return.
    docs->mPLBackToDefault(lftStock);
    EXPECT_EQ(stored(docs->mCustomXML, lftStock), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(cus(lftStock), docs->FPLFieldSets.mGetDefFields(lftStock));
    EXPECT_EQ(widths(cus(lftStock)), (QList<int>{40, 80, 70, 72, 66}));

    // A family missing from custom.xml is written there.
    // (ids are copied as configured; the unknown 99 is dropped when loading)
    docs->mPLBackToDefault(lftIndex);
    EXPECT_EQ(stored(docs->mCustomXML, lftIndex), (QStringList{"0", "1", "4", "99"}));
    EXPECT_EQ(ids(cus(lftIndex)), (QList<int>{0, 1, 4}));
    // A family without a default set changes nothing.
    const QString before = docs->mCustomXML.toString();
    // The future family has no default set, so the document must stay the same.
    docs->mPLBackToDefault(lftFuture);
    EXPECT_EQ(docs->mCustomXML.toString(), before);

    // Saved and read again, the user sets come back the same.
    docs->mPLSetFieldSize(lftIndex, 2, 33);
    ASSERT_TRUE(docs->mSaveCustomXML());
    const QList<TField> want = cus(lftIndex);
    // The null custom keeps the file just saved, so the user sets are read back from disk.
    open(kConfig, QByteArray());
    EXPECT_EQ(cus(lftIndex), want);
    EXPECT_EQ(cus(lftIndex)[2].miWidth, 33);
}

TEST_F(Fields, EditingAFamilyNeverStoredStartsFromItsDefaultSet)
{
    // custom.xml without PLCusFields at all: the edit still takes effect.
    open(kConfig, "<Customs/>");
    // The edit first copies the index default ids, including 99, and then sets position 1, giving
    // "1/150"; on loading, 99 is dropped and widths 40, 150, 66 remain.
    docs->mPLSetFieldSize(lftIndex, 1, 150);
    EXPECT_EQ(stored(docs->mCustomXML, lftIndex), (QStringList{"0", "1/150", "4", "99"}));
    EXPECT_EQ(widths(cus(lftIndex)), (QList<int>{40, 150, 66}));
    // The stock family is also copied from its defaults 0 to 4 before position 4 becomes id 5.
    docs->mPLReplaceField(lftStock, 4, fidZhangDie);
    EXPECT_EQ(ids(cus(lftStock)), (QList<int>{0, 1, 2, 3, 5}));
    // Two families were edited, yet only one PLCusFields section may exist.
    EXPECT_EQ(docs->mCustomXML.documentElement().elementsByTagName("PLCusFields").size(), 1);
    // A family with no default set is left alone.
    docs->mPLDeleteField(lftFuture, 0);
    EXPECT_TRUE(stored(docs->mCustomXML, lftFuture).isEmpty());
}
