/*
 * Decodes server answers of the quote protocol into answer structs. parseMessage reads the header
 * and points the Message at the bytes that follow it, so the delivered buffer must outlive the
 * Message and every view taken from it. Each read function first checks through usable that the
 * command matches and the body reaches minBodyLength, then fills its answer from fixed offsets,
 * with record views sized by what the body actually holds. Declared counts are capped by the
 * entries that fit, so a short body yields fewer entries. A read function that returns false has
 * not written to its answer.
 */
#include "protocol/Responses.h"

#include <algorithm>

namespace wire {

namespace {

// The body of m when it is an answer of cmd that reaches the minimum length.
bool usable(const Message& m, uint16_t cmd)
{
    // A null body passes only with a zero length. meetsMinimum also refuses commands it has no
    // minimum for.
    return m.head.m_wCmdType == cmd && meetsMinimum(m) && (m.body || m.len == 0);
}

// Entries of entrySize bytes that fit behind offset.
size_t fitting(const Message& m, size_t offset, size_t entrySize)
{
    // Whole entries only, for example len 30, offset 12, entrySize 6 gives 3; a body not longer
    // than offset gives 0 instead of an unsigned wrap.
    return m.len > offset ? (m.len - offset) / entrySize : 0;
}

// A non-owning view into the body; empty when nothing lies behind offset.
QByteArrayView rest(const Message& m, size_t offset)
{
    if (m.len <= offset) return {};
    return QByteArrayView(reinterpret_cast<const char*>(m.body + offset), qsizetype(m.len - offset));
}

// Fixed field of width bytes at offset: NUL-terminated UTF-8. A field that
// the body does not wholly hold reads as far as the body goes.
QString fixedUtf8(const uint8_t* body, size_t len, size_t offset, size_t width)
{
    if (offset >= len) return {};
    // The width is clipped to the body, for example len 100, offset 72, width 255 reads at most 28
    // bytes.
    width = std::min(width, len - offset);
    const char* p = reinterpret_cast<const char*>(body + offset);
    const void* nul = std::memchr(p, 0, width);
    // Without a NUL the whole clipped width is taken.
    size_t n = nul ? size_t(static_cast<const char*>(nul) - p) : width;
    return QString::fromUtf8(p, qsizetype(n));
}

// Always copies six bytes; the caller's minimum length must cover p + 6.
void copy6(const uint8_t* p, std::array<uint8_t, 6>& out) { std::memcpy(out.data(), p, 6); }

}  // namespace

// ---------------------------------------------------------------------------
// Message

bool parseMessage(const uint8_t* data, size_t delivered, Message& m)
{
    // On a bad header m is left as it was.
    if (!readHead(data, delivered, m.head)) return false;
    m.body = data + kHeadSize;
    // The length is the header's declared one, not the delivered count.
    m.len = m.head.m_nLen;
    return true;
}

// The read functions rely on these minimums for their fixed offsets, for example 12 for the code
// table covers the date at bytes 8 to 11. Unlisted commands give kUnknownAnswer.
size_t minBodyLength(uint16_t cmd)
{
    switch (cmd) {
    case cmdError: return 0;
    case cmdTypeXML: return 2;
    // A market base that did not change comes back as its CRC alone.
    case cmdMarketInfo: return 2;
    case cmdCodeTable: return 12;
    case cmdMktDynaInfo: return 6;
    case cmdTrend: return 10;
    case cmdKLine: return 3;
    case cmdCJMX: return 6;
    case cmdTypeList: return 11;
    case cmdDynaInfo: return 3;
    case cmdReInit: return 2;
    case cmdFile: return 8;
    case cmdPlankSubClass: return 2;
    case cmdPlankMemberList: return 11;   // kind 19 and the other kinds alike
    case cmdStkPlank: return 6;
    case cmdCommDayStat: return 22;
    case cmdMktCurStat: return 4;
    case cmdCommTypeList: return 17;
    case cmdShortNotice: return 6;
    case cmdMktIndexOfUp: return 5;
    case cmdMktStkPlank: return 0;
    case cmdHistoryMine: return 294;
    case cmdCurMine: return 292;
    case cmdCommMulDayStat: return 16;
    case cmdNotice: return 4;
    case cmdAccUsed: return 3;
    case cmdRegister: return 3;
    case cmdLogin: return 35;
    case cmdGetCode: return 3;
    case cmdResetPass: return 36;
    case cmdUploadGroup: return 11;
    case cmdDownloadGroup: return 44;
    case cmdDeleteGroup: return 0;
    case cmdTradeLogin: return 35;
    case cmdTradeJoin: return 3;
    case cmdTradeSubmit: return 11;
    case cmdTradeCancel: return 3;
    case cmdTradeQuery: return 3;
    default: return kUnknownAnswer;
    }
}

bool emptyMeansNone(uint16_t cmd)
{
    // Only for these two commands is a zero-length body a valid answer meaning nothing, although
    // their minimums are 6 and 292.
    return cmd == cmdStkPlank || cmd == cmdCurMine;
}

bool meetsMinimum(const Message& m)
{
    size_t min = minBodyLength(m.head.m_wCmdType);
    if (min == kUnknownAnswer) return false;
    // For example an empty 33032 answer passes, while a 100-byte one is refused.
    return m.len >= min || (m.len == 0 && emptyMeansNone(m.head.m_wCmdType));
}

// ---------------------------------------------------------------------------
// Small entries

void decodePlateEntry(const uint8_t* p, PlateEntry& e)
{
    // Two counted fields of at most 32 bytes each, read within one plate entry.
    ByteReader r(p, kPlateEntrySize);
    e.code = QString::fromUtf8(r.countedField(32));
    e.name = QString::fromUtf8(r.countedField(32));
}

void decodePlateRef(const uint8_t* p, PlateRef& e)
{
    e.setId = ld32(p);
    e.position = ld16(p + 4);
}

void decodeDayStat(const uint8_t* p, DayStat& e)
{
    copy6(p + 10, e.buyRatios);
    copy6(p + 16, e.sellRatios);
}

void decodeShortNotice(const uint8_t* p, ShortNoticeEntry& e)
{
    e.market = ld16(p);
    e.id = ld16(p + 2);
    e.type = p[4];
    e.time = ld16(p + 5);
    e.value = ld32(p + 7);
}

void decodeIndexOfUp(const uint8_t* p, IndexOfUpEntry& e)
{
    e.id = ld16(p);
    e.value = int16_t(ld16(p + 2));
}

void decodeStkPlankEntry(const uint8_t* p, StkPlankEntry& e)
{
    // A declared count above what the fixed entry holds is capped, while declared keeps the raw
    // byte so a caller can see the cut.
    constexpr size_t kMaxPlates = (kStkPlankEntrySize - 1) / kPlateRefSize;   // 16
    e.declared = p[0];
    e.plates = PlateRefs(p + 1, std::min<size_t>(p[0], kMaxPlates));
}

void decodeMulDayStat(const uint8_t* p, MulDayStatEntry& e)
{
    // The amount arrives packed in 32 bits and goes through unpackQty.
    e.totalAmount = unpackQty(ld32(p));
    copy6(p + 4, e.buyRatios);
    copy6(p + 10, e.sellRatios);
}

void decodeWord(const uint8_t* p, uint16_t& w) { w = ld16(p); }

// ---------------------------------------------------------------------------
// Files and tables

static bool readCrcFile(const Message& m, uint16_t cmd, CrcFileAnswer& a)
{
    // Shared by 33001 and 33002: a 2-byte CRC, then the file; a body of the CRC alone gives an
    // empty file view.
    if (!usable(m, cmd)) return false;
    a.crc = ld16(m.body);
    a.file = rest(m, 2);
    return true;
}

bool readTypeXML(const Message& m, CrcFileAnswer& a) { return readCrcFile(m, cmdTypeXML, a); }
bool readMarketInfo(const Message& m, CrcFileAnswer& a) { return readCrcFile(m, cmdMarketInfo, a); }

bool readCodeTable(const Message& m, CodeTableAnswer& a)
{
    if (!usable(m, cmdCodeTable)) return false;
    // Bytes 0 and 1 are not read.
    a.declared = ld16(m.body + 2);
    a.crc = ld32(m.body + 4);
    a.date = ld32(m.body + 8);
    // The declared count is kept apart from the records that actually fit.
    a.codes = CodeRecords(m.body + 12, fitting(m, 12, kCodeRecordSize));
    return true;
}

bool readMktDynaInfo(const Message& m, MktDynaAnswer& a)
{
    if (!usable(m, cmdMktDynaInfo)) return false;
    a.crc = ld32(m.body + 2);
    a.quotes = MarketQuotes(m.body + 6, fitting(m, 6, kDynaRecordSize));
    return true;
}

bool readFile(const Message& m, FileAnswer& a)
{
    if (!usable(m, cmdFile)) return false;
    a.crc = ld32(m.body);
    a.version = ld32(m.body + 4);
    a.content = rest(m, 8);
    return true;
}

bool readReInit(const Message& m, ReInitAnswer& a)
{
    if (!usable(m, cmdReInit)) return false;
    // Every 2-byte word is one prefix; an odd trailing byte is dropped.
    a.prefixes = Words(m.body, m.len / 2);
    return true;
}

// ---------------------------------------------------------------------------
// Charts

bool readTrend(const Message& m, TrendAnswer& a)
{
    if (!usable(m, cmdTrend)) return false;
    a.firstTime = ld32(m.body);
    // Bytes 4 to 8 are not read.
    a.interval = m.body[9];
    a.minutes = MinRecords(m.body + 10, fitting(m, 10, kMinRecordSize));
    return true;
}

bool isCompanionTrend(uint32_t expand)
{
    // History trends mark the companion in byte 2; other kinds add 10 to the day byte, for example
    // byte 0 of 12 is the companion of day 2.
    if (expandKind(expand) == utHistory) return expandByte2(expand) != 0;
    return expandByte0(expand) >= 10;
}

uint8_t trendDayIndex(uint32_t expand)
{
    uint8_t day = expandByte0(expand);
    // The companion offset of 10 is removed only for non-history kinds.
    if (expandKind(expand) != utHistory && day >= 10) day -= 10;
    return day;
}

bool readKLine(const Message& m, KLineAnswer& a)
{
    if (!usable(m, cmdKLine)) return false;
    a.period = m.body[0];
    // Whether more packets follow comes from the header, not the body.
    a.morePackets = morePacketsFollow(m.head);
    a.bars = KLineRecords(m.body + 3, fitting(m, 3, kKLineRecordSize));
    return true;
}

bool readCJMX(const Message& m, CJMXAnswer& a)
{
    if (!usable(m, cmdCJMX)) return false;
    a.nextPos = ld32(m.body);
    a.morePackets = morePacketsFollow(m.head);
    a.ticks = TickRecords(m.body + 6, fitting(m, 6, kTickRecordSize));
    return true;
}

// ---------------------------------------------------------------------------
// Lists and quotes

bool isPlankZDFB(const Message& m)
{
    // ZDFB answers share command 33019 with member lists but differ in layout, so the kind tells
    // them apart.
    return m.head.m_wCmdType == cmdPlankMemberList && m.kind() == utZDFB;
}

bool readPriceList(const Message& m, PriceListAnswer& a)
{
    // A ZDFB answer would pass the 11-byte minimum yet be misread as price rows.
    if (isPlankZDFB(m)) return false;
    if (!usable(m, cmdTypeList) && !usable(m, cmdPlankMemberList)) return false;
    a.totalRows = ld16(m.body);
    a.firstRow = ld16(m.body + 6);
    a.declared = m.body[10];
    // For example declared 20 with room for 5 entries behind byte 11 gives 5 rows.
    a.rows = SecQuotes(m.body + 11, std::min<size_t>(a.declared, fitting(m, 11, SecQuotes::kEntrySize)));
    return true;
}

bool readPlankZDFB(const Message& m, PlankZDFBAnswer& a)
{
    if (!isPlankZDFB(m) || !usable(m, cmdPlankMemberList)) return false;
    a.memberCount = ld16(m.body);
    a.rising = ld16(m.body + 2);
    a.falling = ld16(m.body + 4);
    // Byte 10 is the data flag; bytes 6 to 9 are not read.
    a.hasData = m.body[10] != 0;
    // The minimum length stops short of the leader's id: read it only when
    // the body holds it.
    a.hasLeader = m.len >= 11 + sizeof(TSEC_ID);
    a.leader = a.hasLeader ? TSEC_ID{ld16(m.body + 11), ld16(m.body + 13)} : TSEC_ID{};
    return true;
}

bool readDynaInfo(const Message& m, DynaInfoAnswer& a)
{
    if (!usable(m, cmdDynaInfo)) return false;
    a.asked = m.body[2];
    // The count asked for also caps the entries read, besides what fits.
    size_t n = std::min<size_t>(a.asked, fitting(m, 3, PositionedQuotes::kEntrySize));
    PositionedQuotes all(m.body + 3, n);
    // An entry whose position is not below N ends the list.
    size_t k = 0;
    while (k < n && all.position(k) < a.asked) ++k;
    a.entries = PositionedQuotes(m.body + 3, k);
    return true;
}

bool readCommTypeList(const Message& m, CommTypeListAnswer& a)
{
    if (!usable(m, cmdCommTypeList)) return false;
    a.totalRows = ld16(m.body);
    a.firstRow = ld16(m.body + 6);
    a.declared = m.body[10];
    a.setId = ld32(m.body + 11);
    a.platePos = ld16(m.body + 15);
    // Same layout as the price list up to byte 10, then the set id and plate position, rows from
    // byte 17.
    a.rows = SecQuotes(m.body + 17, std::min<size_t>(a.declared, fitting(m, 17, SecQuotes::kEntrySize)));
    return true;
}

// ---------------------------------------------------------------------------
// Plates, statistics, notices, markers

bool readPlankSubClass(const Message& m, PlankSubClassAnswer& a)
{
    if (!usable(m, cmdPlankSubClass)) return false;
    // Bytes 0 and 1 are not read.
    a.plates = PlateEntries(m.body + 2, fitting(m, 2, kPlateEntrySize));
    return true;
}

bool readStkPlank(const Message& m, StkPlankAnswer& a)
{
    if (!usable(m, cmdStkPlank)) return false;
    // The whole body is plate references; the empty body allowed for this command gives none.
    a.plates = PlateRefs(m.body, m.len / kPlateRefSize);
    return true;
}

bool readCommDayStat(const Message& m, DayStat& a)
{
    if (!usable(m, cmdCommDayStat)) return false;
    decodeDayStat(m.body, a);
    return true;
}

bool readMktCurStat(const Message& m, MktCurStatAnswer& a)
{
    if (!usable(m, cmdMktCurStat)) return false;
    a.crc = ld32(m.body);
    a.stats = DayStats(m.body + 4, fitting(m, 4, kDayStatSize));
    return true;
}

bool readShortNotice(const Message& m, ShortNoticeAnswer& a)
{
    if (!usable(m, cmdShortNotice)) return false;
    a.declared = ld16(m.body + 4);
    // The declared count at bytes 4 and 5 is capped by the notices that fit.
    a.notices = ShortNotices(m.body + 6, std::min<size_t>(a.declared, fitting(m, 6, kShortNoticeSize)));
    return true;
}

bool readMktIndexOfUp(const Message& m, MktIndexOfUpAnswer& a)
{
    if (!usable(m, cmdMktIndexOfUp)) return false;
    size_t n = m.body[4];
    // The body must hold exactly n entries, for example n of 15 needs 5 + 15 * kIndexOfUpSize
    // bytes; any extra or missing byte refuses the answer.
    if (m.len != 5 + kIndexOfUpSize * n) return false;
    a.entries = IndexOfUpEntries(m.body + 5, n);
    return true;
}

bool readMktStkPlank(const Message& m, MktStkPlankAnswer& a)
{
    if (!usable(m, cmdMktStkPlank)) return false;
    // Whole entries only; a trailing partial entry is dropped.
    a.entries = StkPlankEntries(m.body, m.len / kStkPlankEntrySize);
    return true;
}

bool readHistoryMine(const Message& m, HistoryMineAnswer& a)
{
    if (!usable(m, cmdHistoryMine)) return false;
    a.crc = ld16(m.body);
    // Every whole marker behind the CRC: the minimum of 294 bytes is one
    // marker, so counting from 294 would never show the last one.
    a.markers = MineRecords(m.body + 2, (m.len - 2) / kMineRecordSize);
    return true;
}

bool readCurMine(const Message& m, CurMineAnswer& a)
{
    if (!usable(m, cmdCurMine)) return false;
    // The empty body allowed for this command gives zero markers.
    a.markers = MineRecords(m.body, m.len / kMineRecordSize);
    return true;
}

bool readCommMulDayStat(const Message& m, MulDayStatAnswer& a)
{
    if (!usable(m, cmdCommMulDayStat)) return false;
    // At most three days are taken even when the body holds more.
    a.days = MulDayStats(m.body, std::min<size_t>(3, m.len / kMulDayStatSize));
    return true;
}

bool readNotice(const Message& m, NoticeAnswer& a)
{
    if (!usable(m, cmdNotice)) return false;
    // Reset first so an answer without a notice leaves no earlier values behind.
    a = NoticeAnswer{};
    // The minimum length stops short of the notice id: without it there is
    // no notice to take.
    if (m.body[0] != 0 || m.len < 5) return true;
    a.hasNotice = true;
    a.id = ld32(m.body + 1);
    // Fixed field offsets; fields lying past a short body read as empty or cut.
    a.title = fixedUtf8(m.body, m.len, 7, 64);
    a.content = fixedUtf8(m.body, m.len, 72, 255);
    a.link = fixedUtf8(m.body, m.len, 328, 255);
    a.picture = fixedUtf8(m.body, m.len, 584, 255);
    return true;
}

// ---------------------------------------------------------------------------
// Accounts and groups

bool readResult(const Message& m, ResultAnswer& a)
{
    // Only commands whose answer is a single result byte are read here.
    switch (m.head.m_wCmdType) {
    case cmdAccUsed: case cmdRegister: case cmdGetCode: case cmdTradeJoin: case cmdTradeCancel:
        break;
    default:
        return false;
    }
    if (!usable(m, m.head.m_wCmdType)) return false;
    a.result = m.body[0];
    return true;
}

bool readLogin(const Message& m, LoginAnswer& a)
{
    if (!usable(m, cmdLogin)) return false;
    a.result = m.body[0];
    // The rights are the 8 bytes behind the result byte.
    a.rights = int64_t(ld64(m.body + 1));
    return true;
}

bool readResetPass(const Message& m, ResetPassAnswer& a)
{
    if (!usable(m, cmdResetPass)) return false;
    a.result = m.body[0];
    // A 33-byte text field at byte 1, wholly inside the 36-byte minimum.
    a.text = fixedUtf8(m.body, m.len, 1, 33);
    return true;
}

bool readUploadGroup(const Message& m, UploadGroupAnswer& a)
{
    if (!usable(m, cmdUploadGroup)) return false;
    a.result = m.body[0];
    a.version = int64_t(ld64(m.body + 1));
    return true;
}

bool readDownloadGroup(const Message& m, DownloadGroupAnswer& a)
{
    if (!usable(m, cmdDownloadGroup)) return false;
    a.result = m.body[0];
    // Byte 1 is not read; the name fills bytes 11 to 43 and the payload begins at 44.
    a.group = m.body[2];
    a.version = int64_t(ld64(m.body + 3));
    a.name = fixedUtf8(m.body, m.len, 11, 33);
    a.payload = rest(m, 44);
    return true;
}

WatchMembers DownloadGroupAnswer::members() const
{
    // The payload taken as whole watch members; a trailing partial member is dropped.
    return WatchMembers(reinterpret_cast<const uint8_t*>(payload.data()),
                        size_t(payload.size()) / kWatchMemberSize);
}

QString DownloadGroupAnswer::catalogText() const
{
    // Catalog payloads are ANSI text, unlike the UTF-8 group name.
    return fromAnsi(payload);
}

// ---------------------------------------------------------------------------
// Simulated trading

bool readTradeLogin(const Message& m, TradeLoginAnswer& a)
{
    if (!usable(m, cmdTradeLogin)) return false;
    a.result = m.body[0];
    // Bytes 1 to 8 are not read; the session id sits at 9 to 16.
    a.sessionId = int64_t(ld64(m.body + 9));
    return true;
}

bool readTradeSubmit(const Message& m, TradeSubmitAnswer& a)
{
    if (!usable(m, cmdTradeSubmit)) return false;
    a.result = m.body[0];
    a.tradeNo = int64_t(ld64(m.body + 1));
    return true;
}

bool readTradeQuery(const Message& m, TradeQueryAnswer& a)
{
    if (!usable(m, cmdTradeQuery)) return false;
    a.result = m.body[0];
    a.textLength = ld16(m.body + 1);
    // Cleared first so a short text leaves no earlier JSON.
    a.hasJson = false;
    a.json.clear();
    // A text length of 8 or less is answered with hasJson false.
    if (a.textLength <= 8) return true;
    // The declared length is capped at the body, for example textLength 500 with len 203 takes 200
    // bytes.
    const QByteArrayView text = rest(m, 3).first(std::min<qsizetype>(a.textLength, qsizetype(m.len - 3)));
    // The text is passed on whole, to be parsed as one JSON value: cutting
    // it at the first closing brace would break any nested object.
    a.json = QString::fromUtf8(text);
    a.hasJson = true;
    return true;
}

}  // namespace wire
