// Readers of the server's answers. A delivered message is first turned into a
// Message (header plus a view of its body); each reader then checks the
// command code and the body's minimum length and fills a plain answer struct.
//
// Rules shared by every reader:
// - The body is the header's m_nLen bytes; a message whose m_nLen exceeds
//   the delivered bytes is dropped by parseMessage.
// - A body below the command's minimum length makes the reader return false.
// - Nothing is ever read past the body, whatever counts the body claims.
//   Entry lists are sized from the body length; where the body also carries
//   a count, the list holds min(count, entries the body holds): the count is
//   CLAMPED, never trusted. Rows that stop early (33009) are cut at the stop.
// - Answers keep views into the message bytes (no copies of record arrays):
//   the delivered bytes must outlive the answer. Records are decoded on
//   demand, one at a time, into caller-owned records, so decoding a snapshot
//   of thousands of quotes allocates nothing.
#pragma once

#include "protocol/WireRecords.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace wire {

// ---------------------------------------------------------------------------
// Message view

struct Message {
    TCMDHEAD head;
    const uint8_t* body = nullptr;   // m_nLen bytes behind the header
    size_t len = 0;                  // == head.m_nLen

    uint16_t cmd() const { return head.m_wCmdType; }
    uint32_t expand() const { return head.m_nExpandInfo; }
    uint8_t kind() const { return expandKind(head.m_nExpandInfo); }
    QByteArrayView bodyView() const
    {
        return QByteArrayView(reinterpret_cast<const char*>(body), qsizetype(len));
    }
};

// Reads the header of a delivered message and takes the header's m_nLen
// bytes as the body. False (the message is dropped) when fewer than 12
// bytes arrived or m_nLen exceeds the bytes delivered behind the header.
// Bytes delivered beyond m_nLen are not part of the body.
bool parseMessage(const uint8_t* data, size_t delivered, Message& m);
inline bool parseMessage(QByteArrayView delivered, Message& m)
{
    return parseMessage(reinterpret_cast<const uint8_t*>(delivered.data()), size_t(delivered.size()), m);
}

// Minimum body length of an answer; kUnknownAnswer for codes that have no
// answer row (the dispatcher ignores those).
constexpr size_t kUnknownAnswer = SIZE_MAX;
size_t minBodyLength(uint16_t cmd);
// True for the list answers whose empty body means "none": a stock in no
// plate (33020) and a stock without markers today (33032). The server sends
// them empty so that the terminal clears what it held; any other length
// below the minimum is still a broken answer.
bool emptyMeansNone(uint16_t cmd);
// True when the code has an answer row and the body reaches its minimum,
// or is empty where emptyMeansNone says so.
bool meetsMinimum(const Message& m);

// Debug-log line for the error answer 32770, which carries nothing to read.
// 34033 answers are ignored; minBodyLength knows both.
inline constexpr char kErrorAnswerText[] = "------------请求数据 返回错误------------";

// ---------------------------------------------------------------------------
// Views of fixed-size entries laid out back to back in a body.

// Entries of Size bytes decoded by Decode into T on demand.
template <class T, size_t Size, void (*Decode)(const uint8_t*, T&)>
class RecordView {
public:
    static constexpr size_t kEntrySize = Size;
    RecordView() = default;
    RecordView(const uint8_t* first, size_t count) : p_(first), n_(count) {}

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    // Precondition for the accessors: i < size().
    const uint8_t* raw(size_t i) const { return p_ + i * Size; }
    void decode(size_t i, T& out) const { Decode(raw(i), out); }
    T at(size_t i) const { T t; Decode(raw(i), t); return t; }
    T operator[](size_t i) const { return at(i); }

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;
        iterator() = default;
        iterator(const RecordView* v, size_t i) : v_(v), i_(i) {}
        T operator*() const { return v_->at(i_); }
        iterator& operator++() { ++i_; return *this; }
        iterator operator++(int) { iterator t = *this; ++i_; return t; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
    private:
        const RecordView* v_ = nullptr;
        size_t i_ = 0;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, n_); }

private:
    const uint8_t* p_ = nullptr;
    size_t n_ = 0;
};

// Entries of Stride bytes that each hold a TDYNA_RECORD at Offset. Whether a
// record has the index layout depends on the security's type, which only the
// securities model knows: the caller decides per entry.
template <size_t Stride, size_t Offset>
class DynaEntries {
public:
    static constexpr size_t kEntrySize = Stride;
    static_assert(Offset + kDynaRecordSize == Stride);
    DynaEntries() = default;
    DynaEntries(const uint8_t* first, size_t count) : p_(first), n_(count) {}

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    // Precondition for the accessors: i < size().
    const uint8_t* entry(size_t i) const { return p_ + i * Stride; }
    const uint8_t* record(size_t i) const { return entry(i) + Offset; }   // 131 bytes
    void decode(size_t i, bool isIndex, TDYNA_RECORD& r) const { decodeDyna(record(i), isIndex, r); }

    // Decodes every entry into one reused record: isIndex(i) -> bool picks
    // the layout, fn(i, const TDYNA_RECORD&) takes the result.
    template <class IsIndex, class Fn>
    void forEach(IsIndex&& isIndex, Fn&& fn) const
    {
        TDYNA_RECORD r;
        for (size_t i = 0; i < n_; ++i) {
            decodeDyna(record(i), bool(isIndex(i)), r);
            fn(i, static_cast<const TDYNA_RECORD&>(r));
        }
    }

private:
    const uint8_t* p_ = nullptr;
    size_t n_ = 0;
};

// 33004: bare quotes; entry k is the security with mwID k.
using MarketQuotes = DynaEntries<kDynaRecordSize, 0>;

// 33009: Byte position in the request's code list, then the quote.
class PositionedQuotes : public DynaEntries<1 + kDynaRecordSize, 1> {
public:
    using DynaEntries::DynaEntries;
    uint8_t position(size_t i) const { return entry(i)[0]; }
};

// 33008, 33019, 33027: TSEC_ID, then the quote.
class SecQuotes : public DynaEntries<4 + kDynaRecordSize, 4> {
public:
    using DynaEntries::DynaEntries;
    TSEC_ID secId(size_t i) const { return TSEC_ID{ld16(entry(i)), ld16(entry(i) + 2)}; }
};

// ---------------------------------------------------------------------------
// Small entries

// A plate of a plate class (33018).
struct PlateEntry {
    QString code;   // counted, 32-byte field
    QString name;   // counted, 32-byte field
};
void decodePlateEntry(const uint8_t* p, PlateEntry& e);
constexpr size_t kPlateEntrySize = 64;

// A plate named by its class's set id and its position in the class
// (33020, and inside 33030 entries).
struct PlateRef {
    uint32_t setId = 0;
    uint16_t position = 0;
};
void decodePlateRef(const uint8_t* p, PlateRef& e);
constexpr size_t kPlateRefSize = 6;
using PlateRefs = RecordView<PlateRef, kPlateRefSize, decodePlateRef>;

// Order ratios of one day (33022 body, 33024 entries). Copied unchanged.
struct DayStat {
    std::array<uint8_t, 6> buyRatios{};
    std::array<uint8_t, 6> sellRatios{};
};
void decodeDayStat(const uint8_t* p, DayStat& e);
constexpr size_t kDayStatSize = 22;

// One short notice (33028).
struct ShortNoticeEntry {
    uint16_t market = 0;
    uint16_t id = 0;
    uint8_t type = 0;
    uint16_t time = 0;   // HHMM
    uint32_t value = 0;
};
void decodeShortNotice(const uint8_t* p, ShortNoticeEntry& e);
constexpr size_t kShortNoticeSize = 11;

// One security of the up/down ranking (33029).
struct IndexOfUpEntry {
    uint16_t id = 0;
    int16_t value = 0;
};
void decodeIndexOfUp(const uint8_t* p, IndexOfUpEntry& e);
constexpr size_t kIndexOfUpSize = 4;

// The plates of one security (33030): Byte N, then N plate references; at
// most 16 fit the 97-byte entry, a larger N is clamped to 16.
struct StkPlankEntry {
    uint8_t declared = 0;   // N as received
    PlateRefs plates;
};
void decodeStkPlankEntry(const uint8_t* p, StkPlankEntry& e);
constexpr size_t kStkPlankEntrySize = 97;

// One statistic of the earlier days (33033). Entries 1, 2 and 3 are the
// aggregates of the previous 4, 14 and 29 sessions (the amounts summed, the
// ratios weighted by amount), so that today plus entry k spans the 5, 15 and
// 30 days of the fund-flow panel's tabs. The total amount travels as a
// packed quantity (30-bit mantissa, base-16 exponent, see unpackQty; at
// most about 4.4 x 10^12, where it saturates) and is kept here unpacked, in
// yuan.
struct MulDayStatEntry {
    int64_t totalAmount = 0;
    std::array<uint8_t, 6> buyRatios{};
    std::array<uint8_t, 6> sellRatios{};
};
void decodeMulDayStat(const uint8_t* p, MulDayStatEntry& e);
constexpr size_t kMulDayStatSize = 16;


using CodeRecords = RecordView<TCODE_RECORD, kCodeRecordSize, decodeCode>;
using MinRecords = RecordView<TMIN_RECORD, kMinRecordSize, decodeMin>;
using KLineRecords = RecordView<TKLINE_RECORD, kKLineRecordSize, decodeKLine>;
using TickRecords = RecordView<TTICK_RECORD, kTickRecordSize, decodeTick>;
using MineRecords = RecordView<TMINE_RECORD, kMineRecordSize, decodeMine>;
using PlateEntries = RecordView<PlateEntry, kPlateEntrySize, decodePlateEntry>;
using DayStats = RecordView<DayStat, kDayStatSize, decodeDayStat>;
using ShortNotices = RecordView<ShortNoticeEntry, kShortNoticeSize, decodeShortNotice>;
using IndexOfUpEntries = RecordView<IndexOfUpEntry, kIndexOfUpSize, decodeIndexOfUp>;
using StkPlankEntries = RecordView<StkPlankEntry, kStkPlankEntrySize, decodeStkPlankEntry>;
using MulDayStats = RecordView<MulDayStatEntry, kMulDayStatSize, decodeMulDayStat>;
using WatchMembers = RecordView<WatchMember, kWatchMemberSize, decodeWatchMember>;
void decodeWord(const uint8_t* p, uint16_t& w);
using Words = RecordView<uint16_t, 2, decodeWord>;

// ---------------------------------------------------------------------------
// Answers, one per row of the answer table.

// 33001 classification file, 33002 market base file.
struct CrcFileAnswer {
    uint16_t crc = 0;
    QByteArrayView file;   // bytes 2 to the end
};
bool readTypeXML(const Message& m, CrcFileAnswer& a);      // 33001, min 2
bool readMarketInfo(const Message& m, CrcFileAnswer& a);   // 33002, min 2 (the CRC alone: unchanged)

// 33003 code table. Expand: low word = exchange index, byte 2 = 1 when pushed
// for a re-initialisation.
struct CodeTableAnswer {
    uint16_t declared = 0;   // entry count as received (not trusted)
    uint32_t crc = 0;
    uint32_t date = 0;       // trading date of the exchange
    CodeRecords codes;       // (length - 12) / 117 entries
};
bool readCodeTable(const Message& m, CodeTableAnswer& a);   // min 12
constexpr uint16_t codeTableExchange(uint32_t expand) { return expandLowWord(expand); }
constexpr bool codeTablePushed(uint32_t expand) { return expandByte2(expand) == 1; }

// 33004 snapshot of a whole exchange (the exchange is the expand field).
struct MktDynaAnswer {
    uint32_t crc = 0;
    MarketQuotes quotes;     // (length - 6) / 131 entries, entry k = mwID k
};
bool readMktDynaInfo(const Message& m, MktDynaAnswer& a);   // min 6

// 33005 intraday trend.
struct TrendAnswer {
    uint32_t firstTime = 0;  // time of the first minute
    uint8_t interval = 0;    // minute interval of the security
    MinRecords minutes;      // (length - 10) / 16
};
bool readTrend(const Message& m, TrendAnswer& a);   // min 10
// The companion answer (average line of the two main indexes): byte 0 of the
// expand field >= 10 for the live trend (kinds 6 and 18); the history trend
// (kind 22) carries the companion flag in byte 2 and its day offset in byte 0.
bool isCompanionTrend(uint32_t expand);
// Day index of a trend answer, the companion's +10 removed.
uint8_t trendDayIndex(uint32_t expand);

// 33006 bars. Only kind 7 answers are used by the terminal.
struct KLineAnswer {
    uint8_t period = 0;
    bool morePackets = false;   // attribute exactly 8
    KLineRecords bars;          // (length - 3) / 36
};
bool readKLine(const Message& m, KLineAnswer& a);   // min 3

// 33007 trade details.
struct CJMXAnswer {
    uint32_t nextPos = 0;       // next position on the server
    bool morePackets = false;   // attribute exactly 8
    TickRecords ticks;          // (length - 6) / 16
};
bool readCJMX(const Message& m, CJMXAnswer& a);   // min 6

// True when a 33006/33007 header says that more packets of the answer
// follow: attribute 8; any other value marks the last packet.
constexpr bool morePacketsFollow(const TCMDHEAD& h) { return h.m_wAttr == kAttrMorePackets; }

// 33008 and 33019 (kinds other than 19): rows of a price list.
struct PriceListAnswer {
    uint16_t totalRows = 0;
    uint16_t firstRow = 0;
    uint8_t declared = 0;    // N as received
    SecQuotes rows;          // min(N, (length - 11) / 135)
};
bool readPriceList(const Message& m, PriceListAnswer& a);   // min 11; false for 33019 kind 19

// 33019 kind 19: up/down distribution of a plate.
struct PlankZDFBAnswer {
    uint16_t memberCount = 0;
    uint16_t rising = 0;
    uint16_t falling = 0;
    bool hasData = false;
    bool hasLeader = false;  // the body holds the leader's TSEC_ID
    TSEC_ID leader;
};
bool isPlankZDFB(const Message& m);
bool readPlankZDFB(const Message& m, PlankZDFBAnswer& a);   // min 11

// 33009 quotes of a code list.
struct DynaInfoAnswer {
    uint8_t asked = 0;       // N: number of codes asked
    PositionedQuotes entries;// up to min(N, (length - 3) / 132), cut before the
                             // first entry whose position is not below N
};
bool readDynaInfo(const Message& m, DynaInfoAnswer& a);   // min 3

// 33011 exchanges re-initialising.
struct ReInitAnswer {
    Words prefixes;          // length / 2
};
bool readReInit(const Message& m, ReInitAnswer& a);   // min 2

// 33013 a file.
struct FileAnswer {
    uint32_t crc = 0;
    uint32_t version = 0;
    QByteArrayView content;  // bytes 8 to the end
};
bool readFile(const Message& m, FileAnswer& a);   // min 8

// 33018 the plates of one plate class.
struct PlankSubClassAnswer {
    PlateEntries plates;     // (length - 2) / 64
};
bool readPlankSubClass(const Message& m, PlankSubClassAnswer& a);   // min 2

// 33020 the plates of one stock.
struct StkPlankAnswer {
    PlateRefs plates;        // length / 6
};
bool readStkPlank(const Message& m, StkPlankAnswer& a);   // min 6

// 33022 day statistics of one security.
bool readCommDayStat(const Message& m, DayStat& a);   // min 22

// 33024 day statistics of a whole exchange (exchange = expand field).
struct MktCurStatAnswer {
    uint32_t crc = 0;
    DayStats stats;          // (length - 4) / 22, in code-table order
};
bool readMktCurStat(const Message& m, MktCurStatAnswer& a);   // min 4

// 33027 rows of a list of a security's type or plate.
struct CommTypeListAnswer {
    uint16_t totalRows = 0;
    uint16_t firstRow = 0;
    uint8_t declared = 0;    // N as received
    uint32_t setId = 0;
    uint16_t platePos = 0xFFFF;   // 0xFFFF = none
    SecQuotes rows;          // min(N, (length - 17) / 135)
};
bool readCommTypeList(const Message& m, CommTypeListAnswer& a);   // min 17

// 33028 short notices.
struct ShortNoticeAnswer {
    uint16_t declared = 0;   // N as received
    ShortNotices notices;    // min(N, (length - 6) / 11)
};
bool readShortNotice(const Message& m, ShortNoticeAnswer& a);   // min 6

// 33029 up/down ranking; used only when length == 5 + 4 N.
struct MktIndexOfUpAnswer {
    IndexOfUpEntries entries;
};
bool readMktIndexOfUp(const Message& m, MktIndexOfUpAnswer& a);   // min 5
constexpr uint32_t indexOfUpExchange(uint32_t expand) { return expand / 10; }

// 33030 plates of every security of an exchange, in code-table order.
struct MktStkPlankAnswer {
    StkPlankEntries entries; // length / 97
};
bool readMktStkPlank(const Message& m, MktStkPlankAnswer& a);   // min 0

// 33031 marker history: (length - 2) / 292 markers from offset 2.
struct HistoryMineAnswer {
    uint16_t crc = 0;
    MineRecords markers;
};
bool readHistoryMine(const Message& m, HistoryMineAnswer& a);   // min 294

// 33032 today's markers.
struct CurMineAnswer {
    MineRecords markers;     // length / 292
};
bool readCurMine(const Message& m, CurMineAnswer& a);   // min 292

// 33033 previous days 1 to 3.
struct MulDayStatAnswer {
    MulDayStats days;        // min(3, length / 16)
};
bool readCommMulDayStat(const Message& m, MulDayStatAnswer& a);   // min 16

// 34001 notice. Texts are fixed UTF-8 fields; a field the body does not
// reach reads as far as the body goes (or empty).
struct NoticeAnswer {
    bool hasNotice = false;  // byte 0 == 0 and the notice id is present
    uint32_t id = 0;
    QString title;
    QString content;
    QString link;
    QString picture;
};
bool readNotice(const Message& m, NoticeAnswer& a);   // min 4

// 34011, 34012, 34017, 39002, 39004: a result byte only.
struct ResultAnswer {
    uint8_t result = 0;
};
bool readResult(const Message& m, ResultAnswer& a);   // min 3

// 34013 login.
struct LoginAnswer {
    uint8_t result = 0;      // 0 = success
    int64_t rights = 0;      // i64Right
};
bool readLogin(const Message& m, LoginAnswer& a);   // min 35

// 34020 password reset.
struct ResetPassAnswer {
    uint8_t result = 0;
    QString text;            // fixed 33 bytes UTF-8
};
bool readResetPass(const Message& m, ResetPassAnswer& a);   // min 36

// 34031 group upload.
struct UploadGroupAnswer {
    uint8_t result = 0;
    int64_t version = 0;
};
bool readUploadGroup(const Message& m, UploadGroupAnswer& a);   // min 11

// 34032 group download. Catalog answers are told by the expand field
// (isCatalogExpand); their payload is the order text.
struct DownloadGroupAnswer {
    static constexpr uint8_t kNothingStored = 32;
    uint8_t result = 0;      // 0 = data follow, 32 = nothing stored
    uint8_t group = 0;
    int64_t version = 0;
    QString name;            // fixed 33 bytes UTF-8
    QByteArrayView payload;  // bytes 44 to the end
    WatchMembers members() const;   // payload / 48 watch-list members
    QString catalogText() const;    // payload as ANSI text
};
bool readDownloadGroup(const Message& m, DownloadGroupAnswer& a);   // min 44

// 39001 simulated trading login.
struct TradeLoginAnswer {
    uint8_t result = 0;
    int64_t sessionId = 0;   // at offset 9
};
bool readTradeLogin(const Message& m, TradeLoginAnswer& a);   // min 35

// 39003 order submission.
struct TradeSubmitAnswer {
    uint8_t result = 0;
    int64_t tradeNo = 0;
};
bool readTradeSubmit(const Message& m, TradeSubmitAnswer& a);   // min 11

// 39005 query. The text length L is clamped to the body; the text (a JSON
// value) is passed on whole when L > 8.
struct TradeQueryAnswer {
    uint8_t result = 0;
    uint16_t textLength = 0; // L as received
    bool hasJson = false;
    QString json;
};
bool readTradeQuery(const Message& m, TradeQueryAnswer& a);   // min 3

}  // namespace wire
