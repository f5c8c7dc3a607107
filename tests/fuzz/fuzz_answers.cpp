// One delivered message (12-byte header + body) through every answer reader,
// and every record of the answer decoded, as the data service would.
#include "protocol/Responses.h"

#include <cstddef>
#include <cstdint>

namespace {

// Calls at for every index so each record is decoded, not only counted; the values are thrown
// away.
template <class View>
void decodeAll(const View& v)
{
    for (size_t i = 0; i < v.size(); ++i) (void)v.at(i);
}

template <class Entries>
void decodeQuotes(const Entries& e)
{
    // The filter accepts even indexes only (0, 2, 4 of six entries); the handler ignores each
    // record.
    e.forEach([](size_t i) { return i % 2 == 0; }, [](size_t, const TDYNA_RECORD&) {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace wire;
    Message m;
    // An input that parseMessage rejects ends here; every reader below gets the same parsed
    // message.
    if (!parseMessage(data, size, m)) return 0;
    (void)meetsMinimum(m);
    (void)m.bodyView();

    // One answer object shared by readTypeXML and readMarketInfo; both results are ignored.
    CrcFileAnswer crcFile;
    (void)readTypeXML(m, crcFile);
    (void)readMarketInfo(m, crcFile);
    // Every reader is run on every message whatever its command, so each reader also meets bodies
    // meant for others.
    if (CodeTableAnswer a; readCodeTable(m, a)) decodeAll(a.codes);
    if (MktDynaAnswer a; readMktDynaInfo(m, a)) decodeQuotes(a.quotes);
    if (TrendAnswer a; readTrend(m, a)) {
        decodeAll(a.minutes);
        (void)isCompanionTrend(m.expand());
        (void)trendDayIndex(m.expand());
    }
    if (KLineAnswer a; readKLine(m, a)) decodeAll(a.bars);
    if (CJMXAnswer a; readCJMX(m, a)) decodeAll(a.ticks);
    if (PriceListAnswer a; readPriceList(m, a)) {
        decodeQuotes(a.rows);
        for (size_t i = 0; i < a.rows.size(); ++i) (void)a.rows.secId(i);
    }
    // Unlike the others, readPlankZDFB runs only on messages that isPlankZDFB accepts.
    if (isPlankZDFB(m)) {
        PlankZDFBAnswer a;
        (void)readPlankZDFB(m, a);
    }
    if (DynaInfoAnswer a; readDynaInfo(m, a)) {
        decodeQuotes(a.entries);
        for (size_t i = 0; i < a.entries.size(); ++i) (void)a.entries.position(i);
    }
    if (ReInitAnswer a; readReInit(m, a)) decodeAll(a.prefixes);
    if (FileAnswer a; readFile(m, a)) (void)a.content.size();
    if (PlankSubClassAnswer a; readPlankSubClass(m, a)) decodeAll(a.plates);
    if (StkPlankAnswer a; readStkPlank(m, a)) decodeAll(a.plates);
    if (DayStat a; readCommDayStat(m, a)) (void)a.buyRatios[0];
    if (MktCurStatAnswer a; readMktCurStat(m, a)) decodeAll(a.stats);
    if (CommTypeListAnswer a; readCommTypeList(m, a)) decodeQuotes(a.rows);
    if (ShortNoticeAnswer a; readShortNotice(m, a)) decodeAll(a.notices);
    if (MktIndexOfUpAnswer a; readMktIndexOfUp(m, a)) decodeAll(a.entries);
    if (MktStkPlankAnswer a; readMktStkPlank(m, a)) {
        for (size_t i = 0; i < a.entries.size(); ++i) decodeAll(a.entries.at(i).plates);
    }
    if (HistoryMineAnswer a; readHistoryMine(m, a)) decodeAll(a.markers);
    if (CurMineAnswer a; readCurMine(m, a)) decodeAll(a.markers);
    if (MulDayStatAnswer a; readCommMulDayStat(m, a)) decodeAll(a.days);
    // From here on the readers fill answers nobody looks at, and their results are ignored; only
    // the reading itself is run.
    NoticeAnswer notice;
    (void)readNotice(m, notice);
    ResultAnswer result;
    (void)readResult(m, result);
    LoginAnswer login;
    (void)readLogin(m, login);
    ResetPassAnswer reset;
    (void)readResetPass(m, reset);
    UploadGroupAnswer upload;
    (void)readUploadGroup(m, upload);
    if (DownloadGroupAnswer a; readDownloadGroup(m, a)) {
        decodeAll(a.members());
        (void)a.catalogText();
    }
    TradeLoginAnswer tradeLogin;
    (void)readTradeLogin(m, tradeLogin);
    TradeSubmitAnswer submit;
    (void)readTradeSubmit(m, submit);
    TradeQueryAnswer query;
    (void)readTradeQuery(m, query);
    // Always 0, the value CorpusReplay expects for every committed input.
    return 0;
}
