// The configuration documents: opening in a program folder, missing and
// corrupt files, whole-file saving, and the readers and writers of
// config.xml, custom.xml and CD/CodeCRCs.xml.
#include "ConfigDocsTestUtil.h"

#include "net/ConfigDocs.h"
#include "protocol/WireCodec.h"

#include <gtest/gtest.h>

#include <QDirIterator>

using cfgtest::ProgramDir;

namespace {

// Wraps a body in an XML declaration and a Configs root, the shape the readers expect in
// config.xml; the body is inserted unescaped, so callers pass well-formed fragments.
QByteArray configWith(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configs>" + body + "</Configs>\n";
}

// Same wrapper with a Customs root, the shape of custom.xml.
QByteArray customWith(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Customs>" + body + "</Customs>\n";
}

// m_szSerIp is read up to its first NUL, so a kept address compares as plain text without trailing
// padding.
QString ipOf(const TSERVADDR& a) { return QString::fromLatin1(a.m_szSerIp); }

// Every file below the folder (relative paths), to see what a save leaves.
QStringList filesIn(const QString& dir)
{
    QStringList out;
    // Hidden is included so that a leftover dot-file, such as a temporary file from a save, would
    // also show up in the list.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    // Sorting makes the comparisons with literal lists independent of directory order; the sort is
    // case-sensitive, so "CD/..." and "CFG/..." come before "custom.xml".
    out.sort();
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening and saving

TEST(ConfigDocs, MissingFilesGiveEmptyDocumentsAndSavesCreateTheirFolders)
{
    // A fresh temporary folder, so none of the document files exist yet.
    ProgramDir p;
    TConfigDocs docs(p.dir());
    for (TCfgDoc d : {TCfgDoc::TypeXML, TCfgDoc::ConfigXML, TCfgDoc::CustomXML, TCfgDoc::CodeXML,
                      TCfgDoc::CatalogXML, TCfgDoc::PreAlertXML}) {
        EXPECT_EQ(docs.mDocState(d), TCfgDocState::Missing) << docs.mDocFileName(d).toStdString();
        // Even a missing document must have a root element, so the readers below can walk it and
        // return empty results instead of failing.
        EXPECT_FALSE(docs.mDoc(d).documentElement().isNull());
    }
    // StkInfoXML is never loaded from a file, so its state is InMemory rather than Missing.
    EXPECT_EQ(docs.mDocState(TCfgDoc::StkInfoXML), TCfgDocState::InMemory);
    EXPECT_TRUE(docs.mReadServerAddresses().isEmpty());
    EXPECT_TRUE(docs.mReadWebAddresses().FWebHome.isEmpty());
    // Constructing TConfigDocs may only read; any file written here would make this list
    // non-empty.
    EXPECT_TRUE(filesIn(p.dir()).isEmpty()) << "opening writes nothing";

    // Gives the code-CRC document some content; the save must still create its CD subfolder.
    docs.mSetCodeCRC(0, 7);
    ASSERT_TRUE(docs.mSaveOnExit());
    ASSERT_TRUE(docs.mSaveCatalogXML());
    ASSERT_TRUE(docs.mSavePreAlertXML());
    // The save on exit writes only custom.xml and CD/CodeCRCs.xml, and config.xml and
    // classdict.xml are never created. The order follows the case-sensitive sort:
    // "CFG/PreAlert.dat" comes before "CFG/catalog.dat" because 'P' sorts before 'c'.
    EXPECT_EQ(filesIn(p.dir()), (QStringList{"CD/CodeCRCs.xml", "CFG/PreAlert.dat", "CFG/catalog.dat", "custom.xml"}));
}

TEST(ConfigDocs, CorruptFilesGiveEmptyListsAndTheCorruptUserFileIsKeptAside)
{
    ProgramDir p;
    // The root element is never closed, so parsing fails and the document counts as Corrupt rather
    // than Missing.
    const QByteArray garbage = "<Customs><User ID=\"kept\"";      // cut short
    p.put("config.xml", "\x01\x02 this is no xml");
    p.put("custom.xml", garbage);
    p.put("CD/CodeCRCs.xml", "<CodeCRCs><CRC id=");

    TConfigDocs docs(p.dir());
    EXPECT_EQ(docs.mDocState(TCfgDoc::ConfigXML), TCfgDocState::Corrupt);
    EXPECT_EQ(docs.mDocState(TCfgDoc::CustomXML), TCfgDocState::Corrupt);
    EXPECT_TRUE(docs.mReadServerAddresses().isEmpty());
    EXPECT_TRUE(docs.mReadListTabs().mTabs.isEmpty());
    EXPECT_TRUE(docs.mReadHotkeys().isEmpty());
    EXPECT_TRUE(docs.mReadCodeCRCs().isEmpty());
    // A corrupt custom.xml yields a default-constructed login: no user, no password, and both
    // flags false.
    EXPECT_EQ(docs.mReadUser(), TStoredLogin{});
    // Loading the list fields from a corrupt config.xml must leave the field sets empty rather
    // than fail.
    docs.mLoadPLFields();
    docs.mLoadPLDefFields();
    EXPECT_TRUE(docs.FPLFieldSets.GetPLFields().isEmpty());

    // Nothing is touched before the save ...
    EXPECT_EQ(p.get("custom.xml"), garbage);
    // The tag is written into the empty in-memory replacement, so after the reload it is the only
    // tag present.
    docs.mSetTagInXML("SH600000", 3);
    // The save first moves the unreadable bytes to custom.xml.bad, then writes the readable
    // document in its place.
    ASSERT_TRUE(docs.mSaveCustomXML());
    // ... which keeps the unreadable file and writes a readable one.
    EXPECT_EQ(p.get("custom.xml.bad"), garbage);
    TConfigDocs again(p.dir());
    EXPECT_EQ(again.mDocState(TCfgDoc::CustomXML), TCfgDocState::Loaded);
    EXPECT_EQ(again.mReadStockTags(), (QList<TStockTagRec>{{"SH600000", 3}}));

    // A second save in the same run keeps nothing further aside.
    ASSERT_TRUE(docs.mSaveCustomXML());
    EXPECT_EQ(filesIn(p.dir()).filter("custom.xml.bad").size(), 1);
}

TEST(ConfigDocs, AnEarlierKeptAsideFileIsNotOverwritten)
{
    ProgramDir p;
    p.put("custom.xml", "broken again");
    // An aside file from an earlier run already exists and must survive this run's save.
    p.put("custom.xml.bad", "broken the first time");
    TConfigDocs docs(p.dir());
    ASSERT_TRUE(docs.mSaveCustomXML());
    EXPECT_EQ(p.get("custom.xml.bad"), "broken the first time");
    // The trailing dot matches only suffixed names, so exactly one new aside file must exist, and
    // it holds this run's broken bytes.
    const QStringList aside = filesIn(p.dir()).filter("custom.xml.bad.");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(p.get(aside.first()), "broken again");
}

TEST(ConfigDocs, AnAbnormalEndKeepsTheLastSavedCustomFile)
{
    ProgramDir p;
    // The attribute name IsRemeber is kept as spelled because the reader looks it up under that
    // exact name.
    const QByteArray original = customWith("<User ID=\"alice\" WD=\"AB12\" IsRemeber=\"true\" IsAutoLogin=\"false\"/>");
    p.put("custom.xml", original);
    {
        TConfigDocs docs(p.dir());
        docs.mSetTagInXML("SZ000001", 2);
        docs.mSetAutoLogin(true);
        docs.mSetTypeXmlCRC(99);
        // Destroyed without mSaveOnExit, as by a crash.
    }
    EXPECT_EQ(p.get("custom.xml"), original);

    TConfigDocs docs(p.dir());
    docs.mSetAutoLogin(true);
    // Only the auto-login flag changes here, so the reread login keeps alice and AB12 from the
    // original file.
    ASSERT_TRUE(docs.mSaveOnExit());
    // The save replaced the file whole: no temporary file is left behind.
    EXPECT_EQ(filesIn(p.dir()), (QStringList{"CD/CodeCRCs.xml", "custom.xml"}));
    TConfigDocs reread(p.dir());
    EXPECT_EQ(reread.mReadUser(), (TStoredLogin{"alice", "AB12", true, true}));
}

TEST(ConfigDocs, CrcCachesSurviveSaveAndReload)
{
    ProgramDir p;
    TCRCCache want;
    {
        TConfigDocs docs(p.dir());
        docs.mSetTypeXmlCRC(0xBEEF);
        docs.mSetMarketBaseCRC(0x1234);
        // All 32 bits set, with the high bit again at 0x80000000 below, checks that unsigned
        // values round-trip through the text form without sign or overflow errors.
        docs.mSetFinanceCRC(0xFFFFFFFFu, 20240102);
        docs.mSetPowerCRC(17, 3);
        docs.mSetRollCRC(0x80000000u, 0);
        // The second finance call replaces both the CRC and the date, so the cache holds
        // 0xFFFFFFFE with 20240103 and only one FinanceCRC element.
        docs.mSetFinanceCRC(0xFFFFFFFEu, 20240103);           // updated, not duplicated
        docs.mSetCodeCRC(0, 0xDEADBEEFu);
        docs.mSetCodeCRC(2, 5);
        // Exchange 0 is set twice, so its last value 6 wins. Index 256 and index -1 are dropped,
        // so the reloaded map holds only {0:6, 2:5}.
        docs.mSetCodeCRC(0, 6);
        docs.mSetCodeCRC(256, 1);                               // no such exchange index
        docs.mSetCodeCRC(-1, 1);
        // The expected cache is captured before the save, so the comparison after reloading shows
        // that every field went through the file.
        want = docs.mReadCRCs();
        ASSERT_TRUE(docs.mSaveOnExit());
    }
    EXPECT_EQ(want, (TCRCCache{0xBEEF, 0x1234, 0xFFFFFFFEu, 20240103, 17, 3, 0x80000000u, 0}));
    TConfigDocs docs(p.dir());
    EXPECT_EQ(docs.mReadCRCs(), want);
    EXPECT_EQ(docs.mReadCodeCRCs(), (QMap<int, uint32_t>{{0, 6u}, {2, 5u}}));
    // Exactly one FinanceCRC element after two updates shows that the setter rewrites the element
    // in place instead of appending another.
    EXPECT_EQ(docs.mCustomXML.documentElement().firstChildElement("CRCs").elementsByTagName("FinanceCRC").size(), 1);
}

TEST(ConfigDocs, NewClassificationFileIsStoredWholeAndReadAgain)
{
    ProgramDir p;
    // classdict.xml is the file behind the TypeXML document; mTypeXMLBytes returns its bytes
    // exactly as stored on disk.
    p.put("classdict.xml", "<classdict><area name=\"old\"/></classdict>");
    TConfigDocs docs(p.dir());
    EXPECT_EQ(docs.mTypeXMLBytes(), "<classdict><area name=\"old\"/></classdict>");
    const QByteArray fresh = "<?xml version=\"1.0\"?><classdict><area name=\"沪深\"/></classdict>";
    // The new bytes are written to disk unchanged, declaration included, and then parsed again, so
    // the non-ASCII area name is read back as UTF-8 text.
    ASSERT_TRUE(docs.mStoreTypeXML(fresh));
    EXPECT_EQ(p.get("classdict.xml"), fresh);
    EXPECT_EQ(docs.mTypeXMLBytes(), fresh);
    EXPECT_EQ(docs.mTypeXML.documentElement().firstChildElement("area").attribute("name"), QStringLiteral("沪深"));
}

// ---------------------------------------------------------------------------
// config.xml

TEST(ConfigDocs, ServerAddressesKeepOnlyUsableEntries)
{
    ProgramDir p;
    const QByteArray long31(31, 'a');
    const QByteArray long32(32, 'b');
    p.put("config.xml", configWith("<SrvAddr>"
                                   "<S ip=\"10.0.0.1\" port=\"18600\"/>"
                                   "<S ip=\" quotes.example \" port=\"1\"/>"
                                   "<S ip=\"" + long31 + "\" port=\"65535\"/>"
                                   "<S ip=\"" + long32 + "\" port=\"80\"/>"
                                   "<S ip=\"10.0.0.2\" port=\"0\"/>"
                                   "<S ip=\"10.0.0.3\" port=\"65536\"/>"
                                   "<S ip=\"10.0.0.4\"/>"
                                   "<S ip=\"\" port=\"80\"/>"
                                   "<S ip=\"行情.cn\" port=\"80\"/>"
                                   "<S ip=\"a b\" port=\"80\"/>"
                                   "</SrvAddr>"));
    TConfigDocs docs(p.dir());
    const QList<TSERVADDR> addrs = docs.mReadServerAddresses();
    // Three entries are kept: the first, the space-padded host (trimmed), and the 31-character
    // address with the highest valid port. The others are dropped for being too long, having port
    // 0 or 65536, having no port, an empty host, a non-ASCII host or an embedded space.
    ASSERT_EQ(addrs.size(), 3);
    EXPECT_EQ(ipOf(addrs[0]), "10.0.0.1");
    EXPECT_EQ(addrs[0].m_nPort, 18600);
    EXPECT_EQ(ipOf(addrs[1]), "quotes.example");
    EXPECT_EQ(addrs[1].m_nPort, 1);
    EXPECT_EQ(ipOf(addrs[2]), QString::fromLatin1(long31));
    EXPECT_EQ(addrs[2].m_szSerIp[31], '\0');
}

TEST(ConfigDocs, InfoPagesAreInsertedAtTheirIdOrAppended)
{
    struct Case {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> infos;    // (id attribute, name)
        QStringList want;
    };
    // Each Info page is inserted at its id if that id is within the current list, and appended
    // otherwise. For example, with "insert in front" x goes to 0, giving [x]; y goes to 1, giving
    // [x,y]; then z at 0 gives [z,x,y]. With "5 before 0", b is appended to the empty list and a
    // is then inserted in front of it.
    const Case cases[] = {
        {"ids 0 and 5", {{"0", "a"}, {"5", "b"}}, {"a", "b"}},
        {"5 before 0", {{"5", "b"}, {"0", "a"}}, {"a", "b"}},
        {"insert in front", {{"0", "x"}, {"1", "y"}, {"0", "z"}}, {"z", "x", "y"}},
        {"missing id reads 0", {{"", "a"}, {"", "b"}}, {"b", "a"}},
        {"negative id appended", {{"0", "a"}, {"-3", "b"}}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        ProgramDir p;
        QByteArray body = "<URLs><Home> http://h/home </Home>";
        for (const auto& [id, name] : c.infos)
            body += "<Info " + (id.isEmpty() ? QByteArray() : "id=\"" + id + "\" ") + "name=\"" + name + "\">http://i/" + name + "</Info>";
        body += "</URLs>";
        p.put("config.xml", configWith(body));
        TConfigDocs docs(p.dir());
        const TWebAddresses w = docs.mReadWebAddresses();
        // The Home text has surrounding spaces in the file, so the reader is expected to trim it.
        EXPECT_EQ(w.FWebHome, "http://h/home");
        QStringList got;
        for (const TUrlRec& r : w.FInfoURLs) {
            got << r.strName;
            EXPECT_EQ(r.strURL, "http://i/" + r.strName);
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(ConfigDocs, TabsMenusAndCommandsAreReadInDocumentOrder)
{
    ProgramDir p;
    p.put("config.xml", configWith(
        "<PLTabs><tab name=\"A\" type=\"0\"><cs csID=\"3\"/><cs csID=\"7\"/></tab>"
        "<tab name=\"P\" type=\"1\"><cs csID=\"20\"/></tab><tab name=\"O\" type=\"2\"><cs csID=\"60\"/></tab>"
        "<tab name=\"X\" type=\"9\"/></PLTabs>"
        "<PLTabs2><tab name=\"T\"><cs csID=\"1\" name=\"沪A\"/><cs csID=\"2\" name=\"深A\"/></tab></PLTabs2>"
        "<ClassRightMenu><Item id=\"16777216\" name=\"上证A股\" type=\"0\"/><Item id=\"117440512\" name=\"自选股\" type=\"1\"/></ClassRightMenu>"
        "<Hotkeys><H id=\"0\" command=\"03\" name=\"上证指数\"/><H id=\"83886080\" command=\"10\" name=\"个股资料\"/></Hotkeys>"
        "<Formulas><F id=\"2\" command=\"MACD\" name=\"MACD\"/></Formulas>"
        "<CommIndex><I Name=\"VOL\" Title=\"成交量\"/></CommIndex>"));
    TConfigDocs docs(p.dir());
    const TListTabsConfig tabs = docs.mReadListTabs();
    ASSERT_EQ(tabs.mTabs.size(), 4);
    EXPECT_EQ(tabs.mTabs[0].mSetIDs, (QList<uint32_t>{3, 7}));
    EXPECT_EQ(tabs.mTabs[1].meKind, pltkPlate);
    EXPECT_EQ(tabs.mTabs[2].meKind, pltkOil);
    EXPECT_EQ(tabs.mTabs[3].meKind, pltkNormal);
    ASSERT_EQ(tabs.mTabs2.size(), 1);
    // PLTabs2 items carry both an id and a display name, kept in document order.
    EXPECT_EQ(tabs.mTabs2[0].mItems, (QList<TPLTabObj>{{1, "沪A"}, {2, "深A"}}));
    EXPECT_EQ(docs.mReadClassRightMenu(),
              (QList<TClsRightMnuRec>{{16777216, "上证A股", 0}, {117440512, "自选股", 1}}));
    EXPECT_EQ(docs.mReadHotkeys(), (QList<TCfgCmdRec>{{0, "03", "上证指数"}, {83886080, "10", "个股资料"}}));
    EXPECT_EQ(docs.mReadFormulas(), (QList<TCfgCmdRec>{{2, "MACD", "MACD"}}));
    EXPECT_EQ(docs.mReadCommIndex(), (QList<TCommIndexRec>{{"VOL", "成交量"}}));
    EXPECT_FALSE(docs.GetCommIndexNode().isNull());
}

// ---------------------------------------------------------------------------
// custom.xml

TEST(ConfigDocs, StockTagsAreSetUpdatedAndRemoved)
{
    ProgramDir p;
    // The existing tag for SH600000 is updated in place and keeps its position, so the new tag for
    // SZ000002 comes after it in the read list.
    p.put("custom.xml", customWith("<StockTags><tag id=\"1\" code=\"SH600000\"/></StockTags>"));
    TConfigDocs docs(p.dir());

    // -1 for a security without a tag changes nothing.
    const QString before = docs.mCustomXML.toString();
    // A value of -1 removes a tag; for a security that has none, the document text must stay
    // byte-identical.
    docs.mSetTagInXML("SZ000002", -1);
    EXPECT_EQ(docs.mCustomXML.toString(), before);

    // Tag 0 is an ordinary value, not a removal, so SZ000002 gets an entry.
    docs.mSetTagInXML("SZ000002", 0);
    docs.mSetTagInXML("SH600000", 9);
    EXPECT_EQ(docs.mReadStockTags(), (QList<TStockTagRec>{{"SH600000", 9}, {"SZ000002", 0}}));
    docs.mSetTagInXML("SH600000", -1);
    EXPECT_EQ(docs.mReadStockTags(), (QList<TStockTagRec>{{"SZ000002", 0}}));
}

TEST(ConfigDocs, RemovingATagFromADocumentWithoutTagsCreatesNothing)
{
    ProgramDir p;
    p.put("custom.xml", customWith("<User ID=\"\"/>"));
    TConfigDocs docs(p.dir());
    const QString before = docs.mCustomXML.toString();
    // With no StockTags container in the document, a removal must not create an empty one.
    docs.mSetTagInXML("SH600000", -1);
    EXPECT_EQ(docs.mCustomXML.toString(), before);
}

TEST(ConfigDocs, RememberedLoginAndImportMarks)
{
    ProgramDir p;
    // Both "1" and "True" are accepted as true for the boolean attributes.
    p.put("custom.xml", customWith("<User ID=\"bob\" WD=\"0A0B\" IsRemeber=\"1\" IsAutoLogin=\"True\"/><ImportZX/>"));
    TConfigDocs docs(p.dir());
    EXPECT_EQ(docs.mReadUser(), (TStoredLogin{"bob", "0A0B", true, true}));
    // Changing the auto-login flag leaves the stored password attribute as it is.
    docs.mSetAutoLogin(false);
    EXPECT_FALSE(docs.mReadUser().mbAutoLogin);
    EXPECT_EQ(docs.mReadUser().mstrWD, "0A0B");

    EXPECT_FALSE(docs.mGetEnteredZX(""));
    // The empty user name is stored as "guest". The repeated call adds no second item, so the two
    // items are guest and bob.
    docs.mSetEnteredZX("");
    docs.mSetEnteredZX("");
    docs.mSetEnteredZX("bob");
    EXPECT_TRUE(docs.mGetEnteredZX(""));
    EXPECT_TRUE(docs.mGetEnteredZX("bob"));
    EXPECT_FALSE(docs.mGetEnteredZX("carol"));
    EXPECT_EQ(docs.GetImportZXNode().elementsByTagName("Item").size(), 2);
    EXPECT_EQ(docs.GetImportZXNode().firstChildElement("Item").attribute("UserName"), "guest");

    // Without a "User" element the writers create one.
    ProgramDir q;
    TConfigDocs fresh(q.dir());
    // Without true, the getter does not create the element and returns a null node for a fresh
    // document.
    EXPECT_TRUE(fresh.GetZXGsNode().isNull());
    EXPECT_FALSE(fresh.GetZXGsNode(true).isNull());
    // With no User element present, the writer creates one; the other fields then read as empty
    // and false.
    fresh.mSetAutoLogin(true);
    EXPECT_EQ(fresh.mReadUser(), (TStoredLogin{"", "", false, true}));
}

TEST(ConfigDocs, PlateClassNamesFillTheScreenerRangeConditions)
{
    ProgramDir p;
    // The first class, whose D entry shares the name 行业, must stay untouched; only the last class,
    // the range conditions, is filled.
    p.put("custom.xml", customWith("<CSS><C Name=\"股本\"><D Name=\"行业\" Content=\"untouched\"/></C>"
                                   "<C Name=\"范围\"><D Name=\"行业\" Content=\"\"/><D Name=\"概念\" Content=\"\"/>"
                                   "<D Name=\"地区\" Content=\"\"/></C></CSS>"));
    TConfigDocs docs(p.dir());
    const struct {
        const char* cls;
        bool changed;
    } cases[] = {{"行业", true}, {"概念", true}, {"地域", true}, {"地区", true}, {"行业板块", false}, {"风格", false}};
    for (const auto& c : cases)
        EXPECT_EQ(docs.mSetCSSPlateNames(QString::fromUtf8(c.cls), QStringLiteral("甲;乙")), c.changed) << c.cls;
    docs.mSetCSSPlateNames(QStringLiteral("地域"), QStringLiteral("北京;上海"));

    QMap<QString, QString> content;
    // The range class is the last child of the CSS node; its D entries are collected by their Name
    // attribute.
    QDomElement range = docs.GetCSSNode().lastChildElement();
    for (QDomElement d = range.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
        content[d.attribute("Name")] = d.attribute("Content");
    EXPECT_EQ(content["行业"], "甲;乙");
    EXPECT_EQ(content["概念"], "甲;乙");
    EXPECT_EQ(content["地区"], "北京;上海");
    EXPECT_EQ(docs.GetCSSNode().firstChildElement().firstChildElement().attribute("Content"), "untouched");
}
