// Answer readers: minimum lengths, entry sizes, counts that claim more than
// the body holds, and the rows with special rules. Messages under test sit
// right in front of an inaccessible page, so any read past the body crashes
// the test instead of passing unnoticed.
#include "protocol/Responses.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <functional>

using namespace wire;

namespace {

// Little-endian stores written here on purpose, not taken from the codec.
void put(QByteArray& b, int off, uint64_t v, int width)
{
    // Stores the value low byte first, one byte per step: put(b, 0, 0x1234, 2) writes 0x34 and
    // then 0x12. The bytes from off to off + width must already exist in b, since indexing never
    // appends.
    for (int i = 0; i < width; ++i) b[off + i] = char((v >> (8 * i)) & 0xFF);
}
void put8(QByteArray& b, int off, uint8_t v) { put(b, off, v, 1); }
void put16(QByteArray& b, int off, uint16_t v) { put(b, off, v, 2); }
void put32(QByteArray& b, int off, uint32_t v) { put(b, off, v, 4); }
void put64(QByteArray& b, int off, uint64_t v) { put(b, off, v, 8); }
// Overwrites t.size() bytes in place and writes no terminator, so a text stays terminated only by
// the zero fill already in the buffer.
void putText(QByteArray& b, int off, const QByteArray& t) { b.replace(off, t.size(), t); }

// Builds the 12-byte header (command at 0, attribute at 2, body length at 4, expand word at 8) and
// appends the body. The length always equals the real body size, so a test that needs a false
// length patches offset 4 afterwards.
QByteArray message(uint16_t cmd, const QByteArray& body, uint32_t expand = 0, uint16_t attr = 0)
{
    QByteArray m(12, '\0');
    put16(m, 0, cmd);
    put16(m, 2, attr);
    put32(m, 4, uint32_t(body.size()));
    put32(m, 8, expand);
    return m + body;
}

// A copy of a message whose last byte is the last readable byte.
class Guarded {
public:
    // Maps the data pages plus one more page, then turns that last page inaccessible. For a 6-byte
    // message and 4096-byte pages, (6 + 4095) / 4096 + 1 gives 2 data pages in a 3-page mapping.
    // The copy then starts at 2 × 4096 − 6, so its last byte sits directly in front of the guard
    // page. The extra data page keeps the arithmetic valid for an empty message, where dataPages
    // is 1.
    explicit Guarded(const QByteArray& bytes)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t dataPages = (size_t(bytes.size()) + page - 1) / page + 1;
        size_ = (dataPages + 1) * page;
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A failed mapping is only reported here; the constructor still goes on to use the
        // pointer.
        EXPECT_NE(p, MAP_FAILED);
        base_ = static_cast<uint8_t*>(p);
        // From here on, any access at data_[n_] or beyond faults instead of reading leftover
        // memory.
        mprotect(base_ + dataPages * page, page, PROT_NONE);
        data_ = base_ + dataPages * page - size_t(bytes.size());
        std::memcpy(data_, bytes.constData(), size_t(bytes.size()));
        n_ = size_t(bytes.size());
    }
    // Unmaps the whole region, guard page included, so any pointer into the message dies with the
    // Guarded.
    ~Guarded() { munmap(base_, size_); }
    // Copying is deleted because two owners of the same mapping would unmap it twice.
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    const uint8_t* data() const { return data_; }
    size_t size() const { return n_; }

private:
    // Start of the mapping, which unmapping needs.
    uint8_t* base_ = nullptr;
    // First byte of the copied message, placed so that its end meets the guard page.
    uint8_t* data_ = nullptr;
    // Length of the whole mapping in bytes, guard page included.
    size_t size_ = 0;
    // Length of the copied message.
    size_t n_ = 0;
};

// A parsed message kept together with its guarded bytes.
struct Msg {
    // g is declared before m and parsed, so the guarded bytes exist before parsing. Pointers taken
    // from m, such as m.body, point into g's mapping, so a Msg must stay alive while they are
    // used.
    explicit Msg(const QByteArray& bytes) : g(bytes) { parsed = parseMessage(g.data(), g.size(), m); }
    Guarded g;
    Message m;
    bool parsed = false;
};

// A distinguishable quote: the latest price tells quotes apart, the first
// Word at 42 is a bid price's low word (stock) or a rising count (index).
QByteArray quote(uint32_t latest, uint16_t at42, uint32_t indexValue = 0)
{
    // A 131-byte quote record. This is the size the snapshot and list readers step by, as the
    // record(1) check at body + 6 + 131 shows. Fields not written stay zero.
    QByteArray q(131, '\0');
    put32(q, 16, latest);
    put16(q, 42, at42);
    put32(q, 90, indexValue);
    return q;
}

// Decodes every quote of a list, alternating layouts; returns the count.
template <class Entries>
int consumeQuotes(const Entries& e)
{
    int n = 0;
    // The predicate sends every odd index down the index layout and every even one down the stock
    // layout, so one pass over a list tries both decoders. The callback only counts.
    e.forEach([](size_t i) { return i % 2 == 1; }, [&](size_t, const TDYNA_RECORD&) { ++n; });
    return n;
}

// Iterating forces every element of the view to be decoded. A count that reached past the body
// would therefore touch the guard page rather than go unnoticed.
template <class View>
int consumeView(const View& v)
{
    int n = 0;
    for (auto e : v) { (void)e; ++n; }
    return n;
}

// ---------------------------------------------------------------------------
// One row per answer: reading it, then decoding everything the answer holds.
// Returns -1 when the reader refuses the message.
struct Row {
    // Label shown through SCOPED_TRACE when a row fails.
    const char* name;
    // Command code placed in the header; two rows share 33019 and differ only in kind.
    uint16_t cmd;
    // Kind handed to makeExpand, which is what separates readers that share a command code.
    uint8_t kind;
    // Expected minimum body length, checked against minBodyLength and used to build the test
    // lengths.
    size_t min;
    // Runs the reader and then decodes everything it produced; it returns the number of entries
    // seen, or -1 when the reader refuses.
    std::function<int(const Message&)> consume;
};

// Reads every byte of a view; answers with a trailing block count as one entry.
int touch(QByteArrayView v)
{
    // The volatile sink keeps the compiler from dropping the loop, so every byte of the view
    // really is read. The count is 1 whatever the view's size.
    volatile char sink = 0;
    for (char c : v) sink = char(sink ^ c);
    return 1;
}

const std::vector<Row>& rows()
{
    // Built once on first call and shared by every test that loops over the rows.
    static const std::vector<Row> table = {
        {"TypeXML", 33001, 0, 2, [](const Message& m) { CrcFileAnswer a; return readTypeXML(m, a) ? touch(a.file) : -1; }},
        {"MarketInfo", 33002, 1, 2, [](const Message& m) { CrcFileAnswer a; return readMarketInfo(m, a) ? touch(a.file) : -1; }},
        {"CodeTable", 33003, 2, 12, [](const Message& m) { CodeTableAnswer a; return readCodeTable(m, a) ? consumeView(a.codes) : -1; }},
        {"MktDynaInfo", 33004, 0, 6, [](const Message& m) { MktDynaAnswer a; return readMktDynaInfo(m, a) ? consumeQuotes(a.quotes) : -1; }},
        {"Trend", 33005, 6, 10, [](const Message& m) { TrendAnswer a; return readTrend(m, a) ? consumeView(a.minutes) : -1; }},
        {"KLine", 33006, 7, 3, [](const Message& m) { KLineAnswer a; return readKLine(m, a) ? consumeView(a.bars) : -1; }},
        {"CJMX", 33007, 8, 6, [](const Message& m) { CJMXAnswer a; return readCJMX(m, a) ? consumeView(a.ticks) : -1; }},
        {"TypeList", 33008, 4, 11, [](const Message& m) {
             PriceListAnswer a;
             if (!readPriceList(m, a)) return -1;
             // Reads each row's security id as well as its quote, so both parts of every entry are
             // reached.
             for (size_t i = 0; i < a.rows.size(); ++i) (void)a.rows.secId(i);
             return consumeQuotes(a.rows);
         }},
        {"PlankMemberList", 33019, 4, 11, [](const Message& m) { PriceListAnswer a; return readPriceList(m, a) ? consumeQuotes(a.rows) : -1; }},
        {"PlankZDFB", 33019, 19, 11, [](const Message& m) { PlankZDFBAnswer a; return readPlankZDFB(m, a) ? int(a.hasLeader) : -1; }},
        {"DynaInfo", 33009, 5, 3, [](const Message& m) {
             DynaInfoAnswer a;
             if (!readDynaInfo(m, a)) return -1;
             // Every reported position must stay below the count that was asked for; this holds
             // even for the all-0xFF bodies.
             for (size_t i = 0; i < a.entries.size(); ++i) EXPECT_LT(a.entries.position(i), a.asked);
             return consumeQuotes(a.entries);
         }},
        {"ReInit", 33011, 0, 2, [](const Message& m) { ReInitAnswer a; return readReInit(m, a) ? consumeView(a.prefixes) : -1; }},
        {"File", 33013, 9, 8, [](const Message& m) { FileAnswer a; return readFile(m, a) ? touch(a.content) : -1; }},
        {"PlankSubClass", 33018, 12, 2, [](const Message& m) { PlankSubClassAnswer a; return readPlankSubClass(m, a) ? consumeView(a.plates) : -1; }},
        {"StkPlank", 33020, 17, 6, [](const Message& m) { StkPlankAnswer a; return readStkPlank(m, a) ? consumeView(a.plates) : -1; }},
        {"CommDayStat", 33022, 23, 22, [](const Message& m) { DayStat a; return readCommDayStat(m, a) ? 1 : -1; }},
        {"MktCurStat", 33024, 0, 4, [](const Message& m) { MktCurStatAnswer a; return readMktCurStat(m, a) ? consumeView(a.stats) : -1; }},
        {"CommTypeList", 33027, 15, 17, [](const Message& m) { CommTypeListAnswer a; return readCommTypeList(m, a) ? consumeQuotes(a.rows) : -1; }},
        {"ShortNotice", 33028, 0, 6, [](const Message& m) { ShortNoticeAnswer a; return readShortNotice(m, a) ? consumeView(a.notices) : -1; }},
        {"MktIndexOfUp", 33029, 0, 5, [](const Message& m) { MktIndexOfUpAnswer a; return readMktIndexOfUp(m, a) ? consumeView(a.entries) : -1; }},
        {"MktStkPlank", 33030, 17, 0, [](const Message& m) {
             MktStkPlankAnswer a;
             if (!readMktStkPlank(m, a)) return -1;
             int n = 0;
             // Sums the plates of every entry, so each entry's own plate list is walked up to its
             // clamped size.
             for (const auto& e : a.entries) n += consumeView(e.plates);
             return n;
         }},
        {"HistoryMine", 33031, 0, 294, [](const Message& m) { HistoryMineAnswer a; return readHistoryMine(m, a) ? consumeView(a.markers) : -1; }},
        {"CurMine", 33032, 0, 292, [](const Message& m) { CurMineAnswer a; return readCurMine(m, a) ? consumeView(a.markers) : -1; }},
        {"CommMulDayStat", 33033, 23, 16, [](const Message& m) { MulDayStatAnswer a; return readCommMulDayStat(m, a) ? consumeView(a.days) : -1; }},
        {"Notice", 34001, 0, 4, [](const Message& m) { NoticeAnswer a; return readNotice(m, a) ? int(a.picture.size()) : -1; }},
        {"AccUsed", 34011, 0, 3, [](const Message& m) { ResultAnswer a; return readResult(m, a) ? 1 : -1; }},
        {"Register", 34012, 0, 3, [](const Message& m) { ResultAnswer a; return readResult(m, a) ? 1 : -1; }},
        {"Login", 34013, 0, 35, [](const Message& m) { LoginAnswer a; return readLogin(m, a) ? 1 : -1; }},
        {"GetCode", 34017, 0, 3, [](const Message& m) { ResultAnswer a; return readResult(m, a) ? 1 : -1; }},
        {"ResetPass", 34020, 0, 36, [](const Message& m) { ResetPassAnswer a; return readResetPass(m, a) ? int(a.text.size()) : -1; }},
        {"UploadGroup", 34031, 0, 11, [](const Message& m) { UploadGroupAnswer a; return readUploadGroup(m, a) ? 1 : -1; }},
        {"DownloadGroup", 34032, 0, 44, [](const Message& m) {
             DownloadGroupAnswer a;
             if (!readDownloadGroup(m, a)) return -1;
             (void)a.catalogText();
             return consumeView(a.members());
         }},
        {"TradeLogin", 39001, 0, 35, [](const Message& m) { TradeLoginAnswer a; return readTradeLogin(m, a) ? 1 : -1; }},
        {"TradeJoin", 39002, 0, 3, [](const Message& m) { ResultAnswer a; return readResult(m, a) ? 1 : -1; }},
        {"TradeSubmit", 39003, 0, 11, [](const Message& m) { TradeSubmitAnswer a; return readTradeSubmit(m, a) ? 1 : -1; }},
        {"TradeCancel", 39004, 0, 3, [](const Message& m) { ResultAnswer a; return readResult(m, a) ? 1 : -1; }},
        {"TradeQuery", 39005, 0, 3, [](const Message& m) { TradeQueryAnswer a; return readTradeQuery(m, a) ? int(a.json.size()) : -1; }},
    };
    // A reference to the one static table; callers must not expect a fresh copy.
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------
// Message view

TEST(ParseMessage, BodyIsTheHeadersLength)
{
    // Expand word and attribute 8 are arbitrary but nonzero, so the header fields can be told
    // apart when read back.
    const QByteArray body("abcdef");
    QByteArray bytes = message(33013, body, 0x09000000u, 8);
    {
        Msg exact(bytes);
        ASSERT_TRUE(exact.parsed);
        EXPECT_EQ(exact.m.cmd(), 33013);
        EXPECT_EQ(exact.m.head.m_wAttr, 8);
        EXPECT_EQ(exact.m.kind(), utFinance);
        // len comes from the header, not from how many bytes arrived.
        EXPECT_EQ(exact.m.len, 6u);
        EXPECT_EQ(exact.m.bodyView(), QByteArrayView(body));
    }
    {
        // More delivered than the header claims: the extra bytes are not body.
        Msg more(bytes + "trailing");
        ASSERT_TRUE(more.parsed);
        EXPECT_EQ(more.m.len, 6u);
        EXPECT_EQ(more.m.bodyView(), QByteArrayView(body));
    }
    {
        // The header claims more than was delivered: dropped.
        Msg cut(bytes.left(bytes.size() - 1));
        EXPECT_FALSE(cut.parsed);
    }
    {
        QByteArray huge = bytes;
        // A length of 0xFFFFFFFF, far beyond the 6 body bytes actually present, must also be
        // refused.
        put32(huge, 4, 0xFFFFFFFFu);
        Msg claim(huge);
        EXPECT_FALSE(claim.parsed);
    }
    {
        // 11 bytes is one short of the 12-byte header.
        Msg headOnly(bytes.left(11));
        EXPECT_FALSE(headOnly.parsed);
    }
    Message m;
    // A null pointer is refused even with a nonzero size.
    EXPECT_FALSE(parseMessage(nullptr, 100, m));
    // The view overload follows the same rules: the full message parses, and 17 bytes (12 + 5) is
    // one body byte short.
    ASSERT_TRUE(parseMessage(QByteArrayView(bytes), m));
    EXPECT_EQ(m.bodyView(), QByteArrayView(body));
    EXPECT_FALSE(parseMessage(QByteArrayView(bytes).first(17), m));
}

// ---------------------------------------------------------------------------
// Every row: short, exact and oversized bodies, filled with zeros and with
// 0xFF (every count at its largest), under the guard page.

TEST(AnswerRows, ShortExactAndOversizedBodies)
{
    // Each row is checked for its minimum, for a spread of lengths under three fills, and for
    // refusal under a foreign command.
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(minBodyLength(row.cmd), row.min);
        // The row's kind goes into the expand word so that a reader sharing a command code picks
        // its own layout.
        const uint32_t expand = makeExpand(row.kind);
        // min + 130 falls one byte short of a 131-byte record past the minimum. min + 131 × 255 +
        // 3 gives room for 255 such records, the most a one-byte count filled with 0xFF can claim.
        // min + 1020 equals 5 + 4 × 255 for the MktIndexOfUp row.
        std::vector<size_t> lengths = {row.min, row.min + 1, row.min + 7, row.min + 130, row.min + 1020,
                                       row.min + 5000, row.min + 131 * 255 + 3};
        // The length just below the minimum, which must be refused.
        if (row.min > 0) lengths.push_back(row.min - 1);
        // Zero is added only when min > 1; for a minimum of 1 it is already in the list as min −
        // 1.
        if (row.min > 1) lengths.push_back(0);
        // Zero fill makes every count zero, 0xFF makes every count as large as it goes, and 1
        // gives small nonzero counts.
        for (char fill : {'\0', '\xFF', '\x01'}) {
            for (size_t len : lengths) {
                SCOPED_TRACE(testing::Message() << "length " << len << " fill " << int(uint8_t(fill)));
                Msg msg(message(row.cmd, QByteArray(qsizetype(len), fill), expand));
                ASSERT_TRUE(msg.parsed);
                // A body shorter than the minimum is refused, except an empty one for commands
                // where an empty answer means nothing to report.
                bool expectOk = len >= row.min || (len == 0 && emptyMeansNone(row.cmd));
                // MktIndexOfUp also needs its length to equal 5 + 4 × count, the count being the
                // fill byte. Zero fill therefore passes only at length 5, 0xFF fill only at 1025,
                // and fill 1 (needing 9) at none of the lengths tried.
                if (row.cmd == cmdMktIndexOfUp) expectOk = expectOk && len == 5 + 4 * size_t(uint8_t(fill));
                const int got = row.consume(msg.m);
                EXPECT_EQ(got >= 0, expectOk);
                // meetsMinimum checks only the length rule, so the MktIndexOfUp count rule does
                // not enter here.
                EXPECT_EQ(meetsMinimum(msg.m), len >= row.min || (len == 0 && emptyMeansNone(row.cmd)));
            }
        }
        // Under another command code every reader refuses.
        Msg other(message(33010, QByteArray(qsizetype(row.min + 300), '\0'), expand));
        EXPECT_EQ(row.consume(other.m), -1);
    }
}

TEST(AnswerRows, CodesWithoutAnswerRow)
{
    // Only the per-stock plate list and today's markers may come back empty.
    EXPECT_TRUE(emptyMeansNone(cmdStkPlank));
    EXPECT_TRUE(emptyMeansNone(cmdCurMine));
    EXPECT_FALSE(emptyMeansNone(cmdHistoryMine));
    EXPECT_FALSE(emptyMeansNone(cmdMktStkPlank));
    // A zero minimum means any body length meets it; kUnknownAnswer is what an unlisted code gets.
    EXPECT_EQ(minBodyLength(cmdError), 0u);
    EXPECT_EQ(minBodyLength(cmdDeleteGroup), 0u);
    EXPECT_EQ(minBodyLength(cmdCancelPush), kUnknownAnswer);
    EXPECT_EQ(minBodyLength(12345), kUnknownAnswer);
    Msg unknown(message(12345, QByteArray(50, '\0')));
    // A code with no known minimum fails meetsMinimum however long the body is.
    EXPECT_FALSE(meetsMinimum(unknown.m));
}

// ---------------------------------------------------------------------------
// Entry counts from the body length

TEST(Snapshot, QuotesInCodeTableOrderWithLayoutChosenByCaller)
{
    // A 6-byte head with the CRC at offset 2, followed by three records.
    QByteArray body(6, '\0');
    put32(body, 2, 0xCAFEBABE);
    body += quote(1020, 1019) + quote(300123, 11, 300123) + quote(880, 879);
    // 130 bytes are one short of a record, so the count stays 3.
    body += QByteArray(130, '\x77');   // an incomplete record is not read
    Msg msg(message(33004, body, kPrefixSH));
    MktDynaAnswer a;
    ASSERT_TRUE(readMktDynaInfo(msg.m, a));
    EXPECT_EQ(a.crc, 0xCAFEBABEu);
    ASSERT_EQ(a.quotes.size(), 3u);
    // Records are not copied: record(1) points into the message body, 6 bytes of head plus one
    // 131-byte record in.
    EXPECT_EQ(a.quotes.record(1), msg.m.body + 6 + 131);

    // The caller decides each record's layout. The word at 42 becomes the bid price under the
    // stock layout and the rise count under the index layout, so record 1 shows a rise count of 11
    // and a bid price of 0.
    const bool isIndex[] = {false, true, false};
    std::vector<TDYNA_RECORD> out(3);
    a.quotes.forEach([&](size_t k) { return isIndex[k]; },
                     [&](size_t k, const TDYNA_RECORD& r) { out[k] = r; });
    EXPECT_EQ(out[0].m_new, 1020u);
    EXPECT_EQ(out[0].m_bidPrice[0], 1019u);
    EXPECT_EQ(out[1].m_riseCount[0], 11);
    EXPECT_EQ(out[1].m_indexValue, 300123u);
    EXPECT_EQ(out[1].m_bidPrice[0], 0u);
    EXPECT_EQ(out[2].m_new, 880u);
    EXPECT_EQ(out[2].m_riseCount[0], 0);
}

TEST(CodeTable, HeaderAndEntriesFromLength)
{
    // A 12-byte head: declared count at 2, CRC at 4 and another 32-bit field at 8.
    QByteArray body(12, '\0');
    put16(body, 2, 50);                // declared count, more than sent
    put32(body, 4, 0x01020304);
    put32(body, 8, 20240301);
    for (const char* code : {"600000", "600004"}) {
        // Each code entry is 117 bytes: a length byte at 0 and the code text from 1.
        QByteArray e(117, '\0');
        put8(e, 0, 6);
        putText(e, 1, code);
        body += e;
    }
    // 116 bytes are one short of an entry, so two entries are read even though 50 were declared.
    body += QByteArray(116, '\0');
    // The extra expand arguments are read back below as exchange 1 and the pushed flag.
    Msg msg(message(33003, body, makeExpand(utCodeTable, 1, 0, 1)));
    CodeTableAnswer a;
    ASSERT_TRUE(readCodeTable(msg.m, a));
    EXPECT_EQ(a.declared, 50);
    EXPECT_EQ(a.crc, 0x01020304u);
    EXPECT_EQ(a.date, 20240301u);
    ASSERT_EQ(a.codes.size(), 2u);
    EXPECT_EQ(a.codes[1].m_code, QByteArray("600004"));
    EXPECT_EQ(codeTableExchange(msg.m.expand()), 1);
    EXPECT_TRUE(codeTablePushed(msg.m.expand()));
}

TEST(Trend, MinutesAndCompanionHelpers)
{
    // A 10-byte head filled with 0x33, with the first time at 0 and the interval at 9, so stray
    // reads of the filler would show. Minutes are 16 bytes with the price at 0, and 15 trailing
    // bytes are not a minute.
    QByteArray body(10, '\x33');
    put32(body, 0, 1709256600);
    put8(body, 9, 1);
    QByteArray minute(16, '\0');
    put32(minute, 0, 3050);
    body += minute + minute + QByteArray(15, '\0');
    Msg msg(message(33005, body, makeExpand(utTrend, 3, 0, 12)));
    TrendAnswer a;
    ASSERT_TRUE(readTrend(msg.m, a));
    EXPECT_EQ(a.firstTime, 1709256600u);
    EXPECT_EQ(a.interval, 1);
    ASSERT_EQ(a.minutes.size(), 2u);
    EXPECT_EQ(a.minutes[1].m_price, 3050u);

    // Each case lists an expand word with the companion flag and day index it must yield. For
    // utHistory the flag and the day come from other bytes than for utTrend.
    struct Case { uint32_t expand; bool companion; uint8_t day; };
    const Case cases[] = {
        {makeExpand(utTrend, 3, 0, 0), false, 0},
        {makeExpand(utTrend, 3, 0, 12), true, 2},
        {makeExpand(utIntegrate, 0, 1, 10), true, 0},
        {makeExpand(utTrend, 0, 0, 9), false, 9},
        // History: the companion flag is byte 2, byte 0 is the day offset.
        {makeExpand(utHistory, 1, 0, 3), true, 3},
        {makeExpand(utHistory, 0, 0, 15), false, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expand);
        EXPECT_EQ(isCompanionTrend(c.expand), c.companion);
        EXPECT_EQ(trendDayIndex(c.expand), c.day);
    }
}

TEST(KLineAndTicks, MorePacketsOnlyWithAttributeEight)
{
    // KLine: period byte, then 36-byte bars. Two full bars and 35 bytes make two bars.
    QByteArray kbody(3, '\0');
    put8(kbody, 0, 5);
    kbody += QByteArray(36 * 2 + 35, '\0');
    // CJMX: the next position is at 0 in a 6-byte head, ticks are 16 bytes, and the single
    // trailing byte is dropped.
    QByteArray tbody(6, '\0');
    put32(tbody, 0, 777);
    tbody += QByteArray(16 * 3 + 1, '\0');
    // 12 and 9 both contain the bit of 8, yet only attribute 8 itself sets morePackets, so the
    // check is equality rather than a bit test.
    for (uint16_t attr : {uint16_t(0), uint16_t(8), uint16_t(12), uint16_t(9)}) {
        SCOPED_TRACE(attr);
        Msg k(message(33006, kbody, makeExpand(utKLine), attr));
        KLineAnswer ka;
        ASSERT_TRUE(readKLine(k.m, ka));
        EXPECT_EQ(ka.period, 5);
        EXPECT_EQ(ka.bars.size(), 2u);
        EXPECT_EQ(ka.morePackets, attr == 8);
        Msg t(message(33007, tbody, makeExpand(utCJMX), attr));
        CJMXAnswer ta;
        ASSERT_TRUE(readCJMX(t.m, ta));
        EXPECT_EQ(ta.nextPos, 777u);
        EXPECT_EQ(ta.ticks.size(), 3u);
        EXPECT_EQ(ta.morePackets, attr == 8);
    }
}

// ---------------------------------------------------------------------------
// Counts carried in the body are clamped to what the body holds.

QByteArray secQuote(uint16_t market, uint16_t id, uint32_t latest)
{
    // A list row: market and id in 4 bytes, then a 131-byte quote, 135 bytes in all.
    QByteArray e(4, '\0');
    put16(e, 0, market);
    put16(e, 2, id);
    return e + quote(latest, 0);
}

TEST(PriceList, RowsClampedToCountAndBody)
{
    // The row count is the smaller of the declared count and the number of whole 135-byte rows in
    // the body.
    struct Case { uint8_t declared; int sent; int extra; size_t rows; };
    const Case cases[] = {
        {5, 2, 0, 2},      // claims more than sent
        {1, 2, 0, 1},      // sends more than claimed
        {2, 2, 134, 2},    // a partial entry behind
        {0, 3, 0, 0},
        {255, 0, 7, 0},
    };
    // 33019 is read as a price list here because the expand carries the price-list kind.
    for (uint16_t cmd : {uint16_t(33008), uint16_t(33019)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << cmd << " declared " << int(c.declared) << " sent " << c.sent);
            // An 11-byte head: total rows at 0, first row at 6, declared count at 10.
            QByteArray body(11, '\0');
            put16(body, 0, 397);
            put16(body, 6, 20);
            put8(body, 10, c.declared);
            for (int i = 0; i < c.sent; ++i) body += secQuote(kPrefixSZ, uint16_t(100 + i), uint32_t(1000 + i));
            body += QByteArray(c.extra, '\0');
            Msg msg(message(cmd, body, makeExpand(utPriceList, 0, 0, 7)));
            PriceListAnswer a;
            ASSERT_TRUE(readPriceList(msg.m, a));
            EXPECT_EQ(a.totalRows, 397);
            EXPECT_EQ(a.firstRow, 20);
            EXPECT_EQ(a.declared, c.declared);
            ASSERT_EQ(a.rows.size(), c.rows);
            for (size_t i = 0; i < c.rows; ++i) {
                EXPECT_EQ(a.rows.secId(i).m_wMarket, kPrefixSZ);
                EXPECT_EQ(a.rows.secId(i).m_nId, 100 + i);
                TDYNA_RECORD r;
                // false selects the same layout that forEach uses for even indices, so m_new is
                // read from offset 16 of the quote.
                a.rows.decode(i, false, r);
                EXPECT_EQ(r.m_new, 1000 + i);
            }
        }
    }
}

TEST(CommTypeList, HeaderAndClampedRows)
{
    // A 17-byte head: total at 0, first row at 6, declared count at 10, set id at 11 and plate
    // position at 15. The declared 9 is clamped to the 2 rows sent.
    QByteArray body(17, '\0');
    put16(body, 0, 60);
    put16(body, 6, 10);
    put8(body, 10, 9);
    put32(body, 11, 0x00BC614E);
    put16(body, 15, 0xFFFF);
    body += secQuote(kPrefixSH, 7, 1234) + secQuote(kPrefixSH, 8, 1235);
    Msg msg(message(33027, body, makeExpand(utCommClass, 4, 0, 1)));
    CommTypeListAnswer a;
    ASSERT_TRUE(readCommTypeList(msg.m, a));
    EXPECT_EQ(a.totalRows, 60);
    EXPECT_EQ(a.firstRow, 10);
    EXPECT_EQ(a.declared, 9);
    EXPECT_EQ(a.setId, 0x00BC614Eu);
    EXPECT_EQ(a.platePos, 0xFFFF);
    ASSERT_EQ(a.rows.size(), 2u);
    EXPECT_EQ(a.rows.secId(1).m_nId, 8);
}

// The leader's id lies beyond the minimum length: read only when sent.
TEST(PlankZDFB, LeaderOnlyWhenTheBodyHoldsIt)
{
    // An 11-byte body: member count at 0, rising at 2, falling at 4 and a flag at 10. This meets
    // the minimum, while the leader's market and id would need 4 more bytes at 11.
    QByteArray body(11, '\0');
    put16(body, 0, 40);
    put16(body, 2, 25);
    put16(body, 4, 12);
    put8(body, 10, 1);
    const uint32_t expand = makeExpand(utZDFB, 0, 0, 2);
    {
        Msg msg(message(33019, body, expand));
        PlankZDFBAnswer a;
        ASSERT_TRUE(isPlankZDFB(msg.m));
        ASSERT_TRUE(readPlankZDFB(msg.m, a));
        EXPECT_EQ(a.memberCount, 40);
        EXPECT_EQ(a.rising, 25);
        EXPECT_EQ(a.falling, 12);
        EXPECT_TRUE(a.hasData);
        EXPECT_FALSE(a.hasLeader);
        PriceListAnswer list;
        // With the same command code and a ZDFB expand, the price-list reader refuses, so the
        // expand kind decides which reader applies.
        EXPECT_FALSE(readPriceList(msg.m, list));
    }
    QByteArray full = body;
    full += QByteArray(4, '\0');
    put16(full, 11, kPrefixSH);
    put16(full, 13, 321);
    Msg msg(message(33019, full, expand));
    PlankZDFBAnswer a;
    ASSERT_TRUE(readPlankZDFB(msg.m, a));
    EXPECT_TRUE(a.hasLeader);
    EXPECT_EQ(a.leader.m_wMarket, kPrefixSH);
    EXPECT_EQ(a.leader.m_nId, 321);
    // And the reverse: a price-list expand makes the ZDFB reader refuse the same bytes.
    Msg notZdfb(message(33019, full, makeExpand(utPriceList)));
    EXPECT_FALSE(readPlankZDFB(notZdfb.m, a));
}

QByteArray positioned(uint8_t pos, uint32_t latest)
{
    // A one-byte position followed by a quote, 132 bytes per entry.
    QByteArray e(1, char(pos));
    return e + quote(latest, 0);
}

TEST(DynaInfo, EntriesEndAtPositionNotBelowCount)
{
    struct Case { uint8_t asked; std::vector<uint8_t> positions; int extra; size_t entries; };
    // Reading stops at the first position not below the count asked for, after `asked` entries, or
    // at the end of the whole 132-byte entries, whichever comes first.
    const Case cases[] = {
        {3, {0, 2, 1}, 0, 3},
        {3, {0, 1, 3, 2}, 0, 2},    // position 3 is not below N
        {3, {0, 1, 2, 0}, 0, 3},    // more than N entries sent
        {5, {4, 3}, 131, 2},        // claims 5, holds 2 and a partial one
        {2, {2}, 0, 0},
        {0, {0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << int(c.asked) << " sent " << c.positions.size());
        // The count asked for is the byte at offset 2 of a 3-byte head.
        QByteArray body(3, '\0');
        put8(body, 2, c.asked);
        for (size_t i = 0; i < c.positions.size(); ++i) body += positioned(c.positions[i], uint32_t(500 + i));
        body += QByteArray(c.extra, '\0');
        Msg msg(message(33009, body, makeExpand(utDynaInfo, 9)));
        DynaInfoAnswer a;
        ASSERT_TRUE(readDynaInfo(msg.m, a));
        EXPECT_EQ(a.asked, c.asked);
        ASSERT_EQ(a.entries.size(), c.entries);
        for (size_t i = 0; i < c.entries; ++i) {
            EXPECT_EQ(a.entries.position(i), c.positions[i]);
            TDYNA_RECORD r;
            a.entries.decode(i, false, r);
            EXPECT_EQ(r.m_new, 500 + i);
        }
    }
}

TEST(ShortNotice, EntriesClampedToCount)
{
    // A 6-byte head with the count at 4. Entries are 11 bytes: market at 0, id at 2, type at 4,
    // time at 5 and value at 7.
    QByteArray body(6, '\0');
    put16(body, 4, 3);
    for (int i = 0; i < 2; ++i) {
        QByteArray e(11, '\0');
        put16(e, 0, kPrefixSZ);
        put16(e, 2, uint16_t(10 + i));
        put8(e, 4, 2);
        put16(e, 5, 1435);
        put32(e, 7, 0xA0B0C0D0u);
        body += e;
    }
    Msg msg(message(33028, body, 0));
    ShortNoticeAnswer a;
    ASSERT_TRUE(readShortNotice(msg.m, a));
    EXPECT_EQ(a.declared, 3);
    ASSERT_EQ(a.notices.size(), 2u);
    const ShortNoticeEntry e = a.notices[1];
    EXPECT_EQ(e.market, kPrefixSZ);
    EXPECT_EQ(e.id, 11);
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(e.time, 1435);
    EXPECT_EQ(e.value, 0xA0B0C0D0u);

    QByteArray fewer = body;
    // Lowering the declared count to 1 cuts the list, although two entries are still in the body.
    put16(fewer, 4, 1);
    Msg one(message(33028, fewer, 0));
    ASSERT_TRUE(readShortNotice(one.m, a));
    EXPECT_EQ(a.notices.size(), 1u);
}

TEST(MktIndexOfUp, UsedOnlyWhenLengthMatchesCount)
{
    // A 5-byte head with the count at 4, then 4-byte entries of id and value.
    auto body = [](uint8_t n, int entries) {
        QByteArray b(5, '\0');
        put8(b, 4, n);
        for (int i = 0; i < entries; ++i) {
            QByteArray e(4, '\0');
            put16(e, 0, uint16_t(i + 1));
            // The negative value is stored as its 16-bit two's complement and must read back
            // signed, −200 for the second entry.
            put16(e, 2, uint16_t(-100 * (i + 1)));
            b += e;
        }
        return b;
    };
    MktIndexOfUpAnswer a;
    Msg ok(message(33029, body(2, 2), 10 * 1 + 1));
    ASSERT_TRUE(readMktIndexOfUp(ok.m, a));
    ASSERT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(a.entries[1].id, 2);
    EXPECT_EQ(a.entries[1].value, -200);
    EXPECT_EQ(indexOfUpExchange(ok.m.expand()), 1u);
    // A count of 3 needs 17 bytes, but only 13 were sent. This reader refuses outright instead of
    // clamping.
    Msg more(message(33029, body(3, 2), 0));
    EXPECT_FALSE(readMktIndexOfUp(more.m, a));
    // A count of 1 needs 9 bytes, and 13 do not match, so a surplus is refused too.
    Msg fewer(message(33029, body(1, 2), 0));
    EXPECT_FALSE(readMktIndexOfUp(fewer.m, a));
}

TEST(MktStkPlank, PlatesPerSecurityClampedToEntry)
{
    // A 97-byte entry: plate count at 0, then 6-byte plate references (set id, then position) from
    // offset 1. That leaves room for (97 − 1) / 6 = 16.
    QByteArray first(97, '\0');
    put8(first, 0, 2);
    put32(first, 1, 1001);
    put16(first, 5, 3);
    put32(first, 7, 1002);
    put16(first, 11, 4);
    QByteArray second(97, '\x01');
    put8(second, 0, 200);              // claims 200 plates, 16 fit
    // 50 trailing bytes, less than one 97-byte entry, add nothing.
    Msg msg(message(33030, first + second + QByteArray(50, '\0'), makeExpand(utStkPlank)));
    MktStkPlankAnswer a;
    ASSERT_TRUE(readMktStkPlank(msg.m, a));
    ASSERT_EQ(a.entries.size(), 2u);
    const StkPlankEntry e0 = a.entries[0];
    ASSERT_EQ(e0.plates.size(), 2u);
    EXPECT_EQ(e0.plates[1].setId, 1002u);
    EXPECT_EQ(e0.plates[1].position, 4);
    const StkPlankEntry e1 = a.entries[1];
    EXPECT_EQ(e1.declared, 200);
    EXPECT_EQ(e1.plates.size(), 16u);
    // The 16th plate of the second entry must end inside that entry, at or before byte 2 × 97 of
    // the body.
    EXPECT_LE(e1.plates.raw(15) + kPlateRefSize, msg.m.body + 2 * 97);
}

TEST(StkPlank, SixByteEntries)
{
    // Bare 6-byte entries (set id, then position) with no head; the 5 trailing bytes are not an
    // entry.
    QByteArray body(6 * 2 + 5, '\0');
    put32(body, 0, 42);
    put16(body, 4, 1);
    put32(body, 6, 43);
    put16(body, 10, 2);
    Msg msg(message(33020, body, makeExpand(utStkPlank)));
    StkPlankAnswer a;
    ASSERT_TRUE(readStkPlank(msg.m, a));
    ASSERT_EQ(a.plates.size(), 2u);
    EXPECT_EQ(a.plates[1].setId, 43u);
    EXPECT_EQ(a.plates[1].position, 2);
}

TEST(PlankSubClass, CodesAndNamesAsUtf8)
{
    // A 2-byte head, then 64-byte entries: code length at 0, code at 1, name length at 32, name at
    // 33. The 63 trailing bytes make no entry.
    QByteArray body(2, '\0');
    QByteArray e(64, '\0');
    put8(e, 0, 6);
    putText(e, 1, "BK0001");
    const QByteArray name = QStringLiteral("银行").toUtf8();
    put8(e, 32, uint8_t(name.size()));
    putText(e, 33, name);
    body += e + QByteArray(63, '\0');
    Msg msg(message(33018, body, makeExpand(utPlankSubClass)));
    PlankSubClassAnswer a;
    ASSERT_TRUE(readPlankSubClass(msg.m, a));
    ASSERT_EQ(a.plates.size(), 1u);
    EXPECT_EQ(a.plates[0].code, QStringLiteral("BK0001"));
    EXPECT_EQ(a.plates[0].name, QStringLiteral("银行"));
}

TEST(DayStats, RatiosCopiedFromTheirOffsets)
{
    // A 22-byte day record with six buy ratios from offset 10 and six sell ratios from 16.
    QByteArray day(22, '\0');
    for (int i = 0; i < 6; ++i) {
        put8(day, 10 + i, uint8_t(1 + i));
        put8(day, 16 + i, uint8_t(11 + i));
    }
    DayStat s;
    Msg one(message(33022, day, makeExpand(utStkFund)));
    ASSERT_TRUE(readCommDayStat(one.m, s));
    EXPECT_EQ(s.buyRatios, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.sellRatios, (std::array<uint8_t, 6>{11, 12, 13, 14, 15, 16}));

    // A 4-byte CRC followed by 22-byte records; 21 trailing bytes make no record, so two stats are
    // read.
    QByteArray all(4, '\0');
    put32(all, 0, 99);
    all += QByteArray(22, '\0') + day + QByteArray(21, '\0');
    Msg mkt(message(33024, all, kPrefixSZ));
    MktCurStatAnswer a;
    ASSERT_TRUE(readMktCurStat(mkt.m, a));
    EXPECT_EQ(a.crc, 99u);
    ASSERT_EQ(a.stats.size(), 2u);
    EXPECT_EQ(a.stats[1].sellRatios[5], 16);

    QByteArray days;
    for (int d = 0; d < 5; ++d) {
        // 16-byte multi-day records: total amount at 0, buy ratios from 4, the last sell ratio at
        // 15. Day 2 therefore reads as 3000, 2 and 52.
        QByteArray e(16, '\0');
        put32(e, 0, uint32_t(1000 * (d + 1)));
        put8(e, 4, uint8_t(d));
        put8(e, 15, uint8_t(50 + d));
        days += e;
    }
    Msg mul(message(33033, days, makeExpand(utStkFund)));
    MulDayStatAnswer m;
    ASSERT_TRUE(readCommMulDayStat(mul.m, m));
    // Five days are sent and only the first three are read.
    ASSERT_EQ(m.days.size(), 3u);   // at most the first 3
    EXPECT_EQ(m.days[2].totalAmount, 3000);
    EXPECT_EQ(m.days[2].buyRatios[0], 2);
    EXPECT_EQ(m.days[2].sellRatios[5], 52);

    // The total amount is a packed quantity, read unpacked across 2^30.
    const struct { int64_t amount; } amounts[] = {{(int64_t(1) << 30) - 1}, {int64_t(1) << 30}, {(int64_t(1) << 30) + 16},
                                                  {int64_t(3) << 31}, {int64_t(3) << 40}};
    // Each amount is packed, sent and read back, and must come back equal, including values at and
    // beyond 2^30 and the larger shifted ones.
    for (const auto& c : amounts) {
        QByteArray e(16, '\0');
        put32(e, 0, packQty(c.amount));
        Msg one(message(33033, e, makeExpand(utStkFund)));
        ASSERT_TRUE(readCommMulDayStat(one.m, m));
        EXPECT_EQ(m.days[0].totalAmount, c.amount);
    }
}

// ---------------------------------------------------------------------------
// Markers

QByteArray mine(uint32_t time, const char* id)
{
    // A 292-byte marker: time at 0, type at 4, id text from 5, title text from 37.
    QByteArray m(292, '\0');
    put32(m, 0, time);
    put8(m, 4, mtSimple);
    putText(m, 5, id);
    // The title is padded with spaces and must read back as "title" without them.
    putText(m, 37, " title ");
    return m;
}

TEST(Markers, HistoryReadsFromOffsetTwoCurrentFromZero)
{
    QByteArray body(2, '\0');
    put16(body, 0, 0xBEEF);
    // A 2-byte CRC, then markers, which is why the minimum is 294.
    body += mine(100, "a") + mine(200, "b") + mine(300, "c");   // 2 + 3 × 292 = 878
    Msg hist(message(33031, body, makeExpand(0, 5, 0, 1)));
    HistoryMineAnswer h;
    ASSERT_TRUE(readHistoryMine(hist.m, h));
    EXPECT_EQ(h.crc, 0xBEEF);
    ASSERT_EQ(h.markers.size(), 3u);   // every marker, the last one too
    EXPECT_EQ(h.markers[0].m_time, 100u);
    EXPECT_EQ(h.markers[1].m_id, QStringLiteral("b"));
    EXPECT_EQ(h.markers[1].m_title, QStringLiteral("title"));
    EXPECT_EQ(h.markers[2].m_time, 300u);
    // A body of exactly the minimum still yields its single marker.
    Msg one(message(33031, body.left(2 + 292), makeExpand(0, 5, 0, 1)));
    ASSERT_TRUE(readHistoryMine(one.m, h));
    EXPECT_EQ(h.markers.size(), 1u);

    // Current markers start at offset 0 with no CRC; 291 trailing bytes, one short of a marker,
    // are ignored.
    Msg cur(message(33032, mine(400, "x") + mine(500, "y") + QByteArray(291, '\0'), 0));
    CurMineAnswer c;
    ASSERT_TRUE(readCurMine(cur.m, c));
    ASSERT_EQ(c.markers.size(), 2u);
    EXPECT_EQ(c.markers[1].m_time, 500u);
    EXPECT_EQ(c.markers[1].m_id, QStringLiteral("y"));
}

// ---------------------------------------------------------------------------
// Accounts and notices

QByteArray noticeBody(uint8_t flag)
{
    // An 839-byte notice: flag at 0, id at 1, then texts at 7 (title), 72 (content), 328 (link)
    // and 584 (picture).
    QByteArray b(839, '\0');
    put8(b, 0, flag);
    put32(b, 1, 4711);
    putText(b, 7, QStringLiteral("系统公告").toUtf8());
    putText(b, 72, "content");
    putText(b, 328, "http://x/link");
    putText(b, 584, "http://x/pic.png");
    return b;
}

TEST(Notice, ByteZeroZeroMeansANoticeFollows)
{
    NoticeAnswer a;
    Msg full(message(34001, noticeBody(0)));
    ASSERT_TRUE(readNotice(full.m, a));
    EXPECT_TRUE(a.hasNotice);
    EXPECT_EQ(a.id, 4711u);
    EXPECT_EQ(a.title, QStringLiteral("系统公告"));
    EXPECT_EQ(a.content, QStringLiteral("content"));
    EXPECT_EQ(a.link, QStringLiteral("http://x/link"));
    EXPECT_EQ(a.picture, QStringLiteral("http://x/pic.png"));

    Msg none(message(34001, noticeBody(1)));
    ASSERT_TRUE(readNotice(none.m, a));
    EXPECT_FALSE(a.hasNotice);
    EXPECT_TRUE(a.title.isEmpty());

    // Cut inside the link: texts read as far as the body goes.
    Msg cut(message(34001, noticeBody(0).left(333)));
    ASSERT_TRUE(readNotice(cut.m, a));
    EXPECT_TRUE(a.hasNotice);
    EXPECT_EQ(a.content, QStringLiteral("content"));
    EXPECT_EQ(a.link, QStringLiteral("http:"));
    EXPECT_TRUE(a.picture.isEmpty());

    // Four bytes reach the minimum but not the notice id.
    Msg four(message(34001, QByteArray(4, '\0')));
    ASSERT_TRUE(readNotice(four.m, a));
    EXPECT_FALSE(a.hasNotice);
}

TEST(AccountAnswers, FieldsAtTheirOffsets)
{
    {
        // Login: result at 0 and a 64-bit rights value at 1, in a 35-byte body.
        QByteArray b(35, '\0');
        put8(b, 0, 0);
        put64(b, 1, 0x0102030405060708ull);
        Msg msg(message(34013, b));
        LoginAnswer a;
        ASSERT_TRUE(readLogin(msg.m, a));
        EXPECT_EQ(a.result, 0);
        EXPECT_EQ(a.rights, 0x0102030405060708ll);
    }
    {
        // The 0xAA filler shows that the text stops at its zero terminator inside the 33-byte
        // field from offset 1, instead of running into the bytes after it.
        QByteArray b(36, '\xAA');
        put8(b, 0, 3);
        QByteArray field(33, '\0');
        putText(field, 0, QStringLiteral("验证码错误").toUtf8());
        putText(b, 1, field);
        Msg msg(message(34020, b));
        ResetPassAnswer a;
        ASSERT_TRUE(readResetPass(msg.m, a));
        EXPECT_EQ(a.result, 3);
        EXPECT_EQ(a.text, QStringLiteral("验证码错误"));
    }
    {
        // Upload: result at 0 and a 64-bit version at 1.
        QByteArray b(11, '\0');
        put8(b, 0, 1);
        put64(b, 1, 77);
        Msg msg(message(34031, b));
        UploadGroupAnswer a;
        ASSERT_TRUE(readUploadGroup(msg.m, a));
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.version, 77);
    }
    // One 3-byte result reader serves all five of these commands.
    for (uint16_t cmd : {uint16_t(34011), uint16_t(34012), uint16_t(34017), uint16_t(39002), uint16_t(39004)}) {
        SCOPED_TRACE(cmd);
        Msg msg(message(cmd, QByteArray("\x05\x00\x00", 3), 9));
        ResultAnswer a;
        ASSERT_TRUE(readResult(msg.m, a));
        EXPECT_EQ(a.result, 5);
    }
    Msg login(message(34013, QByteArray(35, '\0')));
    ResultAnswer r;
    // Login has its own reader, so the plain result reader refuses its command.
    EXPECT_FALSE(readResult(login.m, r));
}

TEST(DownloadGroup, WatchMembersAndCatalogText)
{
    // A 44-byte head: result at 0, an unused byte at 1, group at 2, version at 3, name text from
    // 11.
    QByteArray b(44, '\0');
    put8(b, 0, 0);
    put8(b, 1, 0x5A);                    // not read
    put8(b, 2, 4);
    put64(b, 3, 123456789);
    putText(b, 11, QStringLiteral("我的自选").toUtf8());
    // A 48-byte member: code text at 0, a 32-bit value at 32, the cost price as float bits at 36,
    // the holding at 40. The 47 trailing bytes add no member.
    QByteArray member(48, '\0');
    putText(member, 0, "SH600000");
    put32(member, 32, 20240301);
    float cost = 10.5f;
    uint32_t bits;
    // The float's bit pattern is sent as a 32-bit integer, so it is copied bitwise rather than
    // converted.
    std::memcpy(&bits, &cost, 4);
    put32(member, 36, bits);
    put64(member, 40, 1500);
    Msg msg(message(34032, b + member + member + QByteArray(47, '\0'), 4));
    DownloadGroupAnswer a;
    ASSERT_TRUE(readDownloadGroup(msg.m, a));
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.group, 4);
    EXPECT_EQ(a.version, 123456789);
    EXPECT_EQ(a.name, QStringLiteral("我的自选"));
    const WatchMembers members = a.members();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].fullCode, QStringLiteral("SH600000"));
    EXPECT_EQ(members[1].selDate, 20240301);
    EXPECT_FLOAT_EQ(members[1].costPrice, 10.5f);
    EXPECT_EQ(members[1].hold, 1500);

    QByteArray ctlg = b;
    const QByteArray order = QByteArray::fromHex("c6d6b7a2d2f8d0d0") + ",2,3";   // GBK
    // The same head under a catalog expand makes the bytes after the head a text rather than
    // members.
    Msg cat(message(34032, ctlg + order, kCatalogExpandBase + 2));
    ASSERT_TRUE(readDownloadGroup(cat.m, a));
    EXPECT_TRUE(isCatalogExpand(cat.m.expand()));
    EXPECT_EQ(a.catalogText(), QStringLiteral("浦发银行,2,3"));
}

TEST(TradeAnswers, FieldsAtTheirOffsets)
{
    {
        // A 35-byte body whose session id is at offset 9; the value at offset 1 must not be taken
        // for it.
        QByteArray b(35, '\0');
        put8(b, 0, 0);
        put64(b, 1, 0xFFFF);             // not the session id
        put64(b, 9, 987654321);
        Msg msg(message(39001, b));
        TradeLoginAnswer a;
        ASSERT_TRUE(readTradeLogin(msg.m, a));
        EXPECT_EQ(a.sessionId, 987654321);
    }
    {
        // Submit: result at 0 and a 64-bit trade number at 1.
        QByteArray b(11, '\0');
        put8(b, 0, 2);
        put64(b, 1, 555);
        Msg msg(message(39003, b, 17));
        TradeSubmitAnswer a;
        ASSERT_TRUE(readTradeSubmit(msg.m, a));
        EXPECT_EQ(a.result, 2);
        EXPECT_EQ(a.tradeNo, 555);
    }
}

TEST(TradeQuery, TextPassedOnWholeOnlyWhenLongerThanEight)
{
    // The text is passed on only when it is longer than eight bytes: eight gives no JSON, while
    // the nine-byte cut case still does.
    const QByteArray withData = R"({"result":0,"data":{"Fields":["A","B"],"Row":[["1","2"]]},"x":1})";
    // A nested object: cutting at the first closing brace would lose the rows.
    const QByteArray nested = R"({"Fields":["K"],"Meta":{"n":1},"Row":[["7"]]})";
    struct Case { const char* name; QByteArray text; int declared; bool hasJson; QString json; };
    const Case cases[] = {
        {"data object", withData, -1, true, QString::fromUtf8(withData)},
        {"nested object", nested, -1, true, QString::fromUtf8(nested)},
        {"eight bytes", "{\"a\":12}", -1, false, QString()},
        // L claims more than the body holds: the text ends with the body.
        {"length beyond body", R"({"Row":[]})", 4000, true, QStringLiteral(R"({"Row":[]})")},
        // L shorter than the text: the text ends at L.
        {"length cuts text", R"({"Row":[]})", 9, true, QStringLiteral(R"({"Row":[])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 3-byte head: result at 0, declared text length at 1.
        QByteArray b(3, '\0');
        put8(b, 0, 1);
        // A negative declared value in a case means the real text size is used.
        put16(b, 1, uint16_t(c.declared < 0 ? c.text.size() : c.declared));
        Msg msg(message(39005, b + c.text, 33));
        TradeQueryAnswer a;
        ASSERT_TRUE(readTradeQuery(msg.m, a));
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.hasJson, c.hasJson);
        EXPECT_EQ(a.json, c.json);
    }
}

TEST(SmallAnswers, FilesAndReInit)
{
    // An 8-byte head, CRC at 0 and version at 4; the content is the rest of the body.
    QByteArray f(8, '\0');
    put32(f, 0, 0x11223344);
    put32(f, 4, 7);
    Msg file(message(33013, f + "<xml/>", makeExpand(utFinance)));
    FileAnswer fa;
    ASSERT_TRUE(readFile(file.m, fa));
    EXPECT_EQ(fa.crc, 0x11223344u);
    EXPECT_EQ(fa.version, 7u);
    EXPECT_EQ(fa.content, QByteArrayView("<xml/>"));

    // A 2-byte CRC, then the file bytes.
    QByteArray x(2, '\0');
    put16(x, 0, 0x1234);
    Msg xml(message(33001, x + "<dict/>"));
    CrcFileAnswer xa;
    ASSERT_TRUE(readTypeXML(xml.m, xa));
    EXPECT_EQ(xa.crc, 0x1234);
    EXPECT_EQ(xa.file, QByteArrayView("<dict/>"));
    // An unchanged market base is its CRC alone: the answer still counts.
    Msg base(message(33002, x));
    ASSERT_TRUE(readMarketInfo(base.m, xa));
    EXPECT_EQ(xa.crc, 0x1234);
    EXPECT_TRUE(xa.file.isEmpty());
    // One byte is below the 2-byte minimum, so the CRC cannot be read.
    Msg tooShort(message(33002, QByteArray(1, '\0')));
    EXPECT_FALSE(readMarketInfo(tooShort.m, xa));

    // Prefixes are 2 bytes each; 5 bytes hold two, and the odd byte is dropped.
    QByteArray p(5, '\0');
    put16(p, 0, kPrefixSH);
    put16(p, 2, kPrefixSZ);
    Msg re(message(33011, p));
    ReInitAnswer ra;
    ASSERT_TRUE(readReInit(re.m, ra));
    ASSERT_EQ(ra.prefixes.size(), 2u);
    EXPECT_EQ(ra.prefixes[0], kPrefixSH);
    EXPECT_EQ(ra.prefixes[1], kPrefixSZ);
}
