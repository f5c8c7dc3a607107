// Writes the seed corpus of every fuzz target into <dir>/<target>/ (run by
// hand: build-fuzz/fuzz/make_fuzz_corpus tests/fuzz/corpus). The inputs are
// real: requests built by the terminal's request builders, the demo server's
// answers to them, the files the demo server builds with the cache writers,
// and user files saved by the data service. Each target also gets a
// truncated and a garbled copy of its first input.
#include "ServiceFixture.h"
#include "UserFileFuzz.h"

#include "demo/Market.h"
#include "demo/Session.h"
#include "demo/Sorting.h"
#include "protocol/Requests.h"

#include <QDate>
#include <QFile>

#include <cstdio>
#include <map>

namespace {

// Corpus root from the command line; put writes every input under it.
QString gRoot;
// Inputs written per target, printed at the end; the map keeps that summary ordered by target
// name.
std::map<QString, int> gCount;

// Creates <root>/<target>/ when needed and replaces any file of the same name; a file that cannot
// be opened ends the whole run with status 1 instead of skipping that input.
void put(const QString& target, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(gRoot + '/' + target);
    QFile f(gRoot + '/' + target + '/' + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    f.write(bytes);
    ++gCount[target];
}

// The first input cut in half and with every 7th byte flipped.
void putDamaged(const QString& target, const QByteArray& bytes)
{
    // Integer halving: a 9-byte input keeps its first 4 bytes, and an input of 0 or 1 bytes gives
    // an empty "truncated" file.
    put(target, QStringLiteral("truncated"), bytes.left(bytes.size() / 2));
    QByteArray g = bytes;
    // The flips start at index 3 (3, 10, 17, ...) and XOR with 0x5A, so an input shorter than 4
    // bytes is written unchanged as "garbled".
    for (qsizetype i = 3; i < g.size(); i += 7) g[i] = char(g[i] ^ 0x5A);
    put(target, QStringLiteral("garbled"), g);
}

// A missing or unreadable file gives an empty array, which put still writes as an empty input.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv)
{
    // Called before anything else so that the data services made below keep their key in a
    // temporary folder of this process, not in the keychain.
    fuzz::ensureApp();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    gRoot = QString::fromLocal8Bit(argv[1]);
    using namespace wire;

    // --- files built by the demo server with the cache writers
    demo::MarketOptions o;
    // Same seed, day and second as demoMarket in ServerFuzz.h, but with 40 securities instead of
    // 120.
    o.seed = 5;
    o.securities = 40;
    demo::Market market(o);
    market.startDay(QDate(2025, 12, 11));
    // 10 * 3600 + 31 * 60 = 37860 seconds, that is 10:31:00.
    market.setSecond(10 * 3600 + 31 * 60);
    put("fuzz_marketbase", "marketbase.dat", market.marketBase().content);
    putDamaged("fuzz_marketbase", market.marketBase().content);
    // Both exchanges' tables become seeds, but only the SH table gets the damaged copies.
    put("fuzz_codetable", "SH.dat", market.codeTable(0).content);
    put("fuzz_codetable", "SZ.dat", market.codeTable(1).content);
    putDamaged("fuzz_codetable", market.codeTable(0).content);
    // The first dozen finance records and the first eight securities' events.
    const QByteArray finance = market.fileByName("full.FIN")->content.left(cache::kFileHeaderSize +
                                                                         12 * cache::kFinanceRecordSize);
    put("fuzz_finance", "full.FIN", finance);
    putDamaged("fuzz_finance", finance);
    // Decoded and written again with its first eight securities, so the seed is a whole file made
    // by the writer rather than a byte cut as for the finance file.
    const cache::PowerFile powerFile = cache::readPowerFile(market.fileByName("full.PWR")->content);
    const QByteArray power = cache::writePowerFile(powerFile.securities.mid(0, 8));
    put("fuzz_exrights", "full.PWR", power);
    putDamaged("fuzz_exrights", power);
    put("fuzz_classdict", "classdict.xml", market.classDict().content);
    // The list tabs of the shipped config.xml.
    const QByteArray config = readFile(QStringLiteral(VELMORA_DIST_FILES_DIR "/config.xml"));
    // The cut runs from "<PLTabs>" to the end of "</PLTabs2>" (10 characters, hence the + 10), and
    // is wrapped in an XML declaration and a <Config> root; if either tag is missing, main returns
    // 1 with the earlier seeds already written.
    const qsizetype tabsFrom = config.indexOf("<PLTabs>");
    const qsizetype tabsTo = config.indexOf("</PLTabs2>");
    if (tabsFrom < 0 || tabsTo < 0) return 1;
    put("fuzz_classdict", "config.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n " + config.mid(tabsFrom, tabsTo + 10 - tabsFrom) +
            "\n</Config>\n");
    // The damaged copies come from classdict.xml, not from the config cut.
    putDamaged("fuzz_classdict", market.classDict().content);

    // --- requests as the terminal builds them, and the demo server's answers
    QTemporaryDir serviceDir;
    // The service exists only for this statement; its tag goes into the expand info of the data
    // requests built below.
    const uint8_t tag = fuzz::makeService(serviceDir.path())->mbyTag();
    const demo::Security* stock = nullptr;
    const demo::Security* index = nullptr;
    // Takes the first SH index and the first SH non-index security of type 1, in the market's
    // order.
    for (const demo::Security& s : market.securities()) {
        if (s.exc != demo::kExcSH) continue;
        if (s.isIndex() && !index) index = &s;
        if (!s.isIndex() && s.type == 1 && !stock) stock = &s;
    }
    const SplitCode code = splitFullCode(stock->fullCode());
    const SplitCode idx = splitFullCode(index->fullCode());
    // The first set's id is the one asked for by the type-list and comm-type-list requests.
    const uint32_t set = market.sets().front().id;
    RequestBuffer buf;
    std::vector<std::pair<QString, QByteArray>> requests;
    // Every builder writes into the shared buf, so req copies buf's view at once, before the next
    // builder overwrites it; a builder that returns false ends the run with status 1.
    auto req = [&](const char* name, bool built) {
        if (!built) {
            std::fprintf(stderr, "request %s not built\n", name);
            std::exit(1);
        }
        requests.emplace_back(QString::fromLatin1(name), buf.view().toByteArray());
    };
    req("typexml", buildTypeXMLRequest(buf, 0));
    req("marketbase", buildMarketInfoRequest(buf));
    req("codetable", buildCodeTableRequest(buf, 0, false, kPrefixSH, 0));
    req("marketdyna", buildMarketDynaRequest(buf, kPrefixSZ, 0));
    req("finance", buildFileRequest(buf, makeExpand(utFinance), 0, 0, QStringLiteral("full.FIN")));
    req("platesubclass", buildPlateSubClassRequest(buf, 0, market.plateClassSetId(0)));
    req("marketstockplate", buildMarketStockPlateRequest(buf, 0, kPrefixSH));
    req("trend", buildTrendRequest(buf, makeExpand(utTrend, tag), 0, code));
    req("trendcompanion", buildTrendRequest(buf, makeExpand(utTrend, tag, 0, 10), 0, idx, true));
    req("kline", buildKLineRequest(buf, makeExpand(utKLine, tag), 5, 0xFFFFFFFFu, 60, code));
    req("tradedetail", buildTradeDetailRequest(buf, makeExpand(utCJMX, tag), 0, 50, code));
    req("stockplate", buildStockPlateRequest(buf, makeExpand(utStkPlank, tag), code));
    req("daystat", buildDayStatRequest(buf, makeExpand(utDynaInfo, tag), 0, code));
    req("historymarker", buildHistoryMarkerRequest(buf, makeExpand(utDynaInfo, tag), 0, code));
    req("currentmarker", buildCurrentMarkerRequest(buf, makeExpand(utDynaInfo, tag), 0, code));
    req("multidaystat", buildMultiDayStatRequest(buf, makeExpand(utDynaInfo, tag), code));
    req("typelist", buildTypeListRequest(buf, makeExpand(utPriceList, tag), set, 0, 20, 0, false, true));
    req("plateupdown", buildPlateUpDownRequest(buf, 0, market.plateClassSetId(0), 0, 0));
    req("commtypelist", buildCommTypeListRequest(buf, makeExpand(utCommClass, tag), set, 10, 0, false, kNoPlatePos,
                                                 code, false));
    req("dynalist", buildDynaListRequest(buf, makeExpand(utDynaInfo, tag), CodeList{code, idx}, true));
    req("marketdaystat", buildMarketDayStatRequest(buf, kPrefixSH, 0));
    req("shortnotice", buildShortNoticeRequest(buf, 0, 20));
    req("indexofup", buildIndexOfUpRequest(buf, kPrefixSH, 0, 1));
    req("notice", buildNoticeRequest(buf, clientAddress(u"127.0.0.1"), 0));
    req("login", buildLoginRequest(buf, clientAddress(u"127.0.0.1"), QStringLiteral("demo"),
                                   QStringLiteral("0123456789abcdef0123456789abcdef"), ownClientVersion()));
    req("cancelpush", buildCancelPushRequest(buf, {cmdTypeList, cmdDynaInfo}));

    demo::SortCache sortCache;
    demo::Session session(market, nullptr, &sortCache);
    QByteArray stream;
    QByteArray firstAnswer;
    // Each request is a fuzz_server seed on its own and is also appended to stream, so the
    // "session" seed holds all of them back to back, as forEachRequest cuts them.
    for (const auto& [name, bytes] : requests) {
        put("fuzz_server", name, bytes);
        stream += bytes;
        TCMDHEAD h;
        // The header is read again so the session gets header and body apart, the body being
        // everything after kHeadSize; a header that fails to read ends the run with status 1.
        if (!readHead(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), h)) return 1;
        QList<QByteArray> out;
        session.handle(h, bytes.mid(qsizetype(kHeadSize)), out);
        int n = 0;
        for (const QByteArray& a : out) {
            if (a.size() > 24 * 1024) continue;   // keep the seeds small
            // The first kept answer takes the request's name and later ones get a suffix: three
            // kept answers to "kline" are kline, kline-1, kline-2. An oversized answer is skipped
            // before n grows, so the suffixes stay consecutive.
            const QString file = name + (n ? QStringLiteral("-%1").arg(n) : QString());
            ++n;
            put("fuzz_answers", file, a);
            // The same answers seed both the answer readers and the data service.
            put("fuzz_dataservice", file, a);
            // The first kept answer of the first request that has one; it is the source of both
            // targets' damaged copies.
            if (firstAnswer.isEmpty()) firstAnswer = a;
        }
    }
    put("fuzz_server", "session", stream);
    putDamaged("fuzz_server", stream);
    putDamaged("fuzz_answers", firstAnswer);
    putDamaged("fuzz_dataservice", firstAnswer);

    // --- user files as the data service saves them
    {
        // The service's lifetime ends with the inner block, before the saved files are read back
        // from this folder.
        QTemporaryDir dir;
        // The shipped documents give the service its starting custom.xml and config.xml.
        QFile::copy(QStringLiteral(VELMORA_DIST_FILES_DIR "/custom.xml"), dir.filePath("custom.xml"));
        QFile::copy(QStringLiteral(VELMORA_DIST_FILES_DIR "/config.xml"), dir.filePath("config.xml"));
        {
            std::unique_ptr<TDataService> ds = fuzz::makeService(dir.path());
            TConfigDocs& docs = ds->mDocs();
            // Set before mSaveCustomXML so the saved custom document carries a stored login, a
            // tag, both CRCs and an entered list.
            docs.mWriteUser(TStoredLogin{QStringLiteral("demo"), QStringLiteral("protected"), true, false});
            docs.mSetTagInXML(QStringLiteral("SH600000"), 3);
            docs.mSetTypeXmlCRC(0x1234);
            docs.mSetFinanceCRC(0xABCDEF01u, 7);
            docs.mSetEnteredZX(QStringLiteral("demo"));
            ds->mLoadZXGs();
            docs.mSaveCustomXML();

            ds->mLoadCtlg();
            // Two members are appended after the catalogue is loaded, with non-ASCII names and
            // formula texts, then saved.
            ds->FCtlg().mMembers.append(TCtlgMember{5, QStringLiteral("突破"), 2, QStringLiteral("CLOSE>MA(CLOSE,5)")});
            ds->FCtlg().mMembers.append(TCtlgMember{6, QStringLiteral("放量"), 3, QStringLiteral("VOL>2*MA(VOL,10)")});
            ds->mSaveCtlgToXML();

            // Alert a has a price and a change rate, alert b only a raise-down value, so the saved
            // file holds records with different fields present.
            TPreAlertRecord a;
            a.mstrCode = QStringLiteral("SH600000");
            a.mbHasPrice = true;
            a.msPrice = 10.5f;
            a.mbHasChangeRate = true;
            a.msChangeRate = 3.25f;
            ds->FPreAlerts().append(a);
            TPreAlertRecord b;
            b.mstrCode = QStringLiteral("SZ000002");
            b.mbHasRaiseDown = true;
            b.msRaiseDown = 2.0f;
            ds->FPreAlerts().append(b);
            ds->mSavePreAlertToXml();
        }
        // Names come from mDocFileName, the same call readUserFile uses, so each seed is read from
        // the path its target writes.
        const QByteArray custom = readFile(dir.filePath(TConfigDocs::mDocFileName(TCfgDoc::CustomXML)));
        put("fuzz_customxml", "custom.xml", custom);
        // The shipped custom.xml, unmodified, as a second seed beside the one the service saved.
        put("fuzz_customxml", "shipped.xml", readFile(QStringLiteral(VELMORA_DIST_FILES_DIR "/custom.xml")));
        putDamaged("fuzz_customxml", custom);
        const QByteArray catalog = readFile(dir.filePath(TConfigDocs::mDocFileName(TCfgDoc::CatalogXML)));
        put("fuzz_catalog", "catalog.dat", catalog);
        putDamaged("fuzz_catalog", catalog);
        const QByteArray alerts = readFile(dir.filePath(TConfigDocs::mDocFileName(TCfgDoc::PreAlertXML)));
        put("fuzz_alerts", "PreAlert.dat", alerts);
        putDamaged("fuzz_alerts", alerts);
    }
    // One line per target with its number of inputs, damaged copies included.
    for (const auto& [target, n] : gCount) std::printf("%s: %d inputs\n", qPrintable(target), n);
    return 0;
}
