// Cached files: each reader on a well-formed file, a truncated file and a
// file without its signature; the writers round-trip through the readers.
#include "model/CacheFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using cache::ReadStatus;

namespace {

// Builds one exchange from its prefix word, market attribute, book depth and trading-time sets.
// miExc is left as the type sets it, and sampleExchanges fills it in afterwards.
TExcInfo exchange(uint16_t prefix, uint16_t attr, uint8_t levels, std::vector<TTradeTime> sets)
{
    TExcInfo e;
    e.mwPrefix = prefix;
    e.mwMarketAttr = attr;
    e.mbyDynaBSNum = levels;
    e.mpTradeTime = std::move(sets);
    return e;
}

QList<TExcInfo> sampleExchanges()
{
    // Times are hhmm numbers: 930 to 1130 and 1300 to 1500 are two fragments of one day. The
    // second set opens at 2100 and closes at 230, so its first fragment runs past midnight.
    const TTradeTime stocks{{{930, 1130}, {1300, 1500}}};
    const TTradeTime night{{{2100, 230}, {900, 1015}, {1030, 1130}, {1330, 1500}}};
    // Three exchanges cover one set, no set at all (the plate prefix with depth 0) and two sets,
    // so the per-set and per-fragment counts are each exercised.
    QList<TExcInfo> list{
        exchange(wire::kPrefixSH, 0x0603, 5, {stocks}),
        exchange(wire::kPrefixPlate, 0x0003, 0, {}),
        exchange(wire::prefixWord('S', 'G'), 0x000F, 1, {stocks, night}),
    };
    // The file has no place for miExc: the hand-written bytes below carry none, yet the reader
    // gives the second exchange 1. Positions are set here so the round-trip comparison holds.
    for (int i = 0; i < list.size(); ++i) list[i].miExc = i;
    return list;
}

// Fills every field the code table keeps. The limits come from the close, e.g. 1050 gives 1050 *
// 11 / 10 = 1155 and 1050 * 9 / 10 = 945, the same values the hand-written table uses.
TCODE_RECORD codeEntry(const char* code, const char* name, uint32_t lastClose)
{
    TCODE_RECORD r;
    r.m_code = code;
    r.m_name = QByteArray(name);
    // Nine bytes, short enough for the 16-byte counted field (one length byte plus up to 15).
    r.m_pinyin = "PFYH`PFYX";
    r.m_type = 1;
    r.m_prec = 2;
    r.m_volUnit = 100;
    // The largest value below bit 30 must come back unchanged. The hand-written table below shows
    // that a word with bit 30 set reads back sixteen times larger.
    r.m_floatShares = 0x3FFFFFFF;
    r.m_totalShares = 1234567;
    r.m_lastClose = lastClose;
    r.m_upLimit = lastClose * 11 / 10;
    r.m_downLimit = lastClose * 9 / 10;
    r.m_timeSet = 1;
    r.m_close7 = 1001;
    r.m_close30 = 1002;
    r.m_close365 = 1003;
    return r;
}

// Compares, one by one, exactly the fields codeEntry sets, so a round trip is judged on what the
// file carries.
bool sameCode(const TCODE_RECORD& a, const TCODE_RECORD& b)
{
    return a.m_code == b.m_code && a.m_name == b.m_name && a.m_pinyin == b.m_pinyin && a.m_type == b.m_type
        && a.m_prec == b.m_prec && a.m_volUnit == b.m_volUnit && a.m_floatShares == b.m_floatShares
        && a.m_totalShares == b.m_totalShares && a.m_lastClose == b.m_lastClose && a.m_upLimit == b.m_upLimit
        && a.m_downLimit == b.m_downLimit && a.m_timeSet == b.m_timeSet && a.m_close7 == b.m_close7
        && a.m_close30 == b.m_close30 && a.m_close365 == b.m_close365;
}

// Sets the full code, the report time and the first and last float fields, so a record shifted or
// cut short at either end shows in the byte comparison.
TBASIC_FINANCE financeRecord(const char* fullCode, uint32_t repTime, float eps)
{
    TBASIC_FINANCE f;
    cache::setFinanceFullCode(f, QString::fromLatin1(fullCode));
    f.m_tRepTime = repTime;
    f.m_fEarnPS = eps;
    f.m_fPrefOrOtherShare = 42.5f;   // the last field of the record
    return f;
}

// Three securities: one with two events, one with none, one with one. Each security and each event
// becomes one 38-byte record, six in all.
QList<cache::PowerSecurity> samplePowers()
{
    cache::PowerSecurity a;
    a.prefix = wire::kPrefixSH;
    a.code = "600000";
    a.powers.push_back({wire::wireTimeToDateTime(1500000000), 0.3f, 0.1f, 5.5f, 0.25f, 0, 0});
    a.powers.push_back({wire::wireTimeToDateTime(1600000000), 0, 0, 0, 0.5f, 0, 0});
    cache::PowerSecurity b;
    b.prefix = wire::kPrefixSZ;
    b.code = "000001";
    cache::PowerSecurity c;
    c.prefix = wire::kPrefixSZ;
    c.code = "000002";
    c.powers.push_back({wire::wireTimeToDateTime(1400000000), 1, 0, 0, 0, 0, 0});
    return {a, b, c};
}

}  // namespace

// --------------------------------------------------------------------------
TEST(MarketBaseFile, RoundTripsExchangesAndTradingTimes)
{
    const QList<TExcInfo> in = sampleExchanges();
    // For the sample: 1 count byte + 17 (8 + one set of 1 + 2 * 4) + 8 (no sets) + 34 (8 + 1 + 8 +
    // 1 + 16) = 60 bytes.
    const QByteArray bytes = cache::writeMarketBase(in);
    // 1 + per exchange 8 + per set 1 + 4 per fragment.
    EXPECT_EQ(bytes.size(), 1 + (8 + 1 + 8) + 8 + (8 + 1 + 8 + 1 + 16));
    const cache::MarketBaseFile f = cache::readMarketBase(bytes);
    EXPECT_EQ(f.status, ReadStatus::Ok);
    EXPECT_EQ(f.exchanges, in);
}

TEST(MarketBaseFile, TruncatedFileKeepsTheCompleteExchangesOnly)
{
    const QByteArray bytes = cache::writeMarketBase(sampleExchanges());
    // The first exchange ends at byte 1 + 17 = 18 and the second at 26; the third needs all 60.
    const int firstTwo = 1 + 17 + 8;
    for (int cut = 1; cut < bytes.size(); ++cut) {
        const cache::MarketBaseFile f = cache::readMarketBase(QByteArrayView(bytes).first(cut));
        EXPECT_EQ(f.status, ReadStatus::Truncated) << cut;
        // A prefix keeps only the exchanges that end inside it: cut 17 gives 0, cut 18 and cut 25
        // give 1, cut 26 gives 2. Every cut short of 60 is Truncated, even one ending exactly
        // between exchanges.
        const int expected = cut < 1 + 17 ? 0 : cut < firstTwo ? 1 : 2;
        ASSERT_EQ(f.exchanges.size(), expected) << cut;
    }
    // No bytes at all is Empty rather than Truncated.
    EXPECT_EQ(cache::readMarketBase({}).status, ReadStatus::Empty);
}

TEST(MarketBaseFile, BookLevelsAboveFiveAreCut)
{
    // A depth of 9 goes through the writer and the reader and comes back as 5.
    QList<TExcInfo> in{exchange(wire::kPrefixSH, 1, 9, {})};
    const cache::MarketBaseFile f = cache::readMarketBase(cache::writeMarketBase(in));
    ASSERT_EQ(f.exchanges.size(), 1);
    EXPECT_EQ(f.exchanges[0].mbyDynaBSNum, 5);
}

TEST(MarketBaseFile, TradingTimesThatAreNoTradingDayAreRefused)
{
    // Each bad set once, in an exchange between two good ones: the bad
    // exchange keeps its place but no trading times; the others are kept.
    const TTradeTime stocks{{{930, 1130}, {1300, 1500}}};
    // After a write and a read each of these sets is refused, yet the status stays Ok. The
    // exchange loses every set, including the good stocks set written before the bad one.
    const std::vector<TTradeTime> bad = {
        TTradeTime{{{1500, 1300}, {900, 1000}}},        // close before open, then the morning
        TTradeTime{{{99, 100}}},                        // a negative day
        TTradeTime{{{1300, 1500}, {930, 1130}, {1300, 1400}}},
        TTradeTime{std::vector<TTimeFrag>(255, TTimeFrag{65535, 1})},   // ~10 million slots
        TTradeTime{{{930, 1130}, {930, 1130}}},
        TTradeTime{},
    };
    // Each bad set runs as its own three-exchange file, labelled with its index by SCOPED_TRACE so
    // a failure names the set.
    for (size_t b = 0; b < bad.size(); ++b) {
        SCOPED_TRACE(b);
        const QList<TExcInfo> in{
            exchange(wire::kPrefixSH, 1, 5, {stocks}),
            exchange(wire::kPrefixSZ, 1, 5, {stocks, bad[b]}),
            exchange(wire::prefixWord('S', 'G'), 1, 5, {stocks}),
        };
        const cache::MarketBaseFile f = cache::readMarketBase(cache::writeMarketBase(in));
        EXPECT_EQ(f.status, ReadStatus::Ok);
        ASSERT_EQ(f.exchanges.size(), 3);
        EXPECT_EQ(f.exchanges[1].mwPrefix, wire::kPrefixSZ);
        EXPECT_EQ(f.exchanges[1].miExc, 1);
        EXPECT_TRUE(f.exchanges[1].mpTradeTime.empty());
        // With no sets left, asking for set 0 gives null.
        EXPECT_EQ(f.exchanges[1].tradeTime(0), nullptr);
        EXPECT_EQ(f.exchanges[0].mpTradeTime, std::vector<TTradeTime>{stocks});
        EXPECT_EQ(f.exchanges[2].mpTradeTime, std::vector<TTradeTime>{stocks});
    }
}

// --------------------------------------------------------------------------
TEST(CodeTableFile, RoundTripsEntriesInOrder)
{
    const QList<TCODE_RECORD> in{codeEntry("600000", "浦发银行", 1050), codeEntry("600004", "白云机场", 1234),
                                 codeEntry("000001", "上证指数", 312345)};
    const QByteArray bytes = cache::writeCodeTable(in);
    // 117 bytes per entry. Code, name and pinyin fields take 32, 32 and 16; type, precision and
    // lot take 1 + 1 + 2; the two share counts take 8; close and limits take 12; the set takes 1;
    // the older closes take 12. Two bytes hold the count.
    ASSERT_EQ(bytes.size(), 2 + 3 * 117);
    const cache::CodeTableFile f = cache::readCodeTable(bytes);
    EXPECT_EQ(f.status, ReadStatus::Ok);
    ASSERT_EQ(f.entries.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sameCode(f.entries[i], in[i])) << i;
}

TEST(CodeTableFile, TruncatedAndEmptyFiles)
{
    const QList<TCODE_RECORD> in{codeEntry("600000", "A", 1), codeEntry("600001", "B", 2), codeEntry("600002", "C", 3)};
    const QByteArray bytes = cache::writeCodeTable(in);
    struct Case { int size; ReadStatus status; int entries; };
    // Under 2 bytes there is no count, so Empty. A count of 3 with fewer whole entries is
    // Truncated and keeps the whole ones, e.g. 2 + 2 * 117 + 116 is one byte short of the third
    // entry and gives 2.
    const Case cases[] = {
        {0, ReadStatus::Empty, 0},
        {1, ReadStatus::Empty, 0},
        {2, ReadStatus::Truncated, 0},
        {2 + 117, ReadStatus::Truncated, 1},
        {2 + 2 * 117 + 116, ReadStatus::Truncated, 2},
        {int(bytes.size()), ReadStatus::Ok, 3},
    };
    for (const Case& c : cases) {
        const cache::CodeTableFile f = cache::readCodeTable(QByteArrayView(bytes).first(c.size));
        EXPECT_EQ(f.status, c.status) << c.size;
        EXPECT_EQ(f.entries.size(), c.entries) << c.size;
    }
    // Bytes beyond the count are not entries.
    QByteArray longer = bytes + QByteArray(117, 'x');
    // The count of 3 bounds the reading, so 117 extra bytes, a whole entry's worth, add nothing.
    EXPECT_EQ(cache::readCodeTable(longer).entries.size(), 3);
}

// --------------------------------------------------------------------------
TEST(FinanceFile, RoundTripsRecordsByteForByte)
{
    const std::vector<TBASIC_FINANCE> in{financeRecord("SH600000", 20230930, 1.25f),
                                         financeRecord("SH600000", 20230630, 0.8f),
                                         financeRecord("SZ000001", 20231231, 2.0f)};
    const QByteArray bytes = cache::writeFinanceFile(in);
    // 8 header bytes (signature word and a zero word) plus 238 per record: 2-byte prefix, 32-byte
    // code field, three 4-byte times and 48 floats of 4 bytes.
    ASSERT_EQ(bytes.size(), 8 + 3 * 238);
    EXPECT_EQ(wire::ld32(reinterpret_cast<const uint8_t*>(bytes.constData())), 0xA1CD97D3u);
    // Offsets of the record as the file holds it.
    const uint8_t* r = reinterpret_cast<const uint8_t*>(bytes.constData()) + 8;
    // The prefix word comes first, then the code as NUL-terminated text from offset 2. Offset 38
    // is the report time, after the publish time at 34.
    EXPECT_EQ(wire::ld16(r), wire::kPrefixSH);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r + 2)), "600000");
    EXPECT_EQ(wire::ld32(r + 38), 20230930u);

    const cache::FinanceFile f = cache::readFinanceFile(bytes);
    EXPECT_EQ(f.status, ReadStatus::Ok);
    ASSERT_EQ(f.records.size(), 3u);
    // Every byte of the three records, unset fields included, matches the input, so reading and
    // writing keep the in-memory layout byte for byte.
    EXPECT_EQ(std::memcmp(f.records.data(), in.data(), 3 * 238), 0);
    EXPECT_EQ(cache::financeFullCode(f.records[2]), "SZ000001");
    EXPECT_FLOAT_EQ(f.records[0].m_fPrefOrOtherShare, 42.5f);
}

TEST(FinanceFile, TruncatedUnsignedAndShortFiles)
{
    const QByteArray bytes = cache::writeFinanceFile({financeRecord("SH600000", 1, 1), financeRecord("SH600001", 2, 2)});
    // One byte short leaves the second record partial: Truncated, with only the first kept.
    cache::FinanceFile cut = cache::readFinanceFile(QByteArrayView(bytes).first(bytes.size() - 1));
    EXPECT_EQ(cut.status, ReadStatus::Truncated);
    ASSERT_EQ(cut.records.size(), 1u);
    EXPECT_EQ(cache::financeFullCode(cut.records[0]), "SH600000");

    QByteArray unsigned_ = bytes;
    // Spoiling the first signature byte makes the reader return no records at all, not even the
    // whole ones.
    unsigned_[0] = 0;
    cache::FinanceFile bad = cache::readFinanceFile(unsigned_);
    EXPECT_EQ(bad.status, ReadStatus::NoSignature);
    EXPECT_TRUE(bad.records.empty());

    // Seven bytes cannot hold the header and count as Empty; exactly the header with no records is
    // a valid file.
    EXPECT_EQ(cache::readFinanceFile(QByteArrayView(bytes).first(7)).status, ReadStatus::Empty);
    EXPECT_EQ(cache::readFinanceFile(QByteArrayView(bytes).first(8)).status, ReadStatus::Ok);
}

// --------------------------------------------------------------------------
TEST(PowerFile, RoundTripsSecuritiesAndEvents)
{
    const QList<cache::PowerSecurity> in = samplePowers();
    const QByteArray bytes = cache::writePowerFile(in);
    // Six records of 38 bytes after an 8-byte header of two signature words: three security
    // records and the three events of samplePowers.
    ASSERT_EQ(bytes.size(), 8 + 6 * 38);
    const cache::PowerFile f = cache::readPowerFile(bytes);
    EXPECT_EQ(f.status, ReadStatus::Ok);
    ASSERT_EQ(f.securities.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.securities[i].fullCode(), in[i].fullCode());
        EXPECT_EQ(f.securities[i].powers, in[i].powers) << i;
    }
    EXPECT_EQ(f.securities[0].fullCode(), "SH600000");
    // Dates survive as the same wire time, here 1500000000.
    EXPECT_EQ(wire::dateTimeToWireTime(f.securities[0].powers[0].mDate), 1500000000u);
}

TEST(PowerFile, EventsBeforeTheFirstSecurityAreSkipped)
{
    QByteArray bytes = cache::writePowerFile(samplePowers());
    // An event record (time 5, give 1.0) squeezed in front of the first security.
    QByteArray orphan(38, '\0');
    wire::st32(reinterpret_cast<uint8_t*>(orphan.data()), 5);
    const float give = 1.0f;
    std::memcpy(orphan.data() + 4, &give, 4);
    // Offset 8 is right after the signature words, so the event has no security to belong to. The
    // reader drops it, and the first security keeps only its own two events.
    bytes.insert(8, orphan);
    const cache::PowerFile f = cache::readPowerFile(bytes);
    ASSERT_EQ(f.securities.size(), 3);
    EXPECT_EQ(f.securities[0].powers.size(), 2u);
}

TEST(PowerFile, TruncatedAndUnsignedFiles)
{
    const QByteArray bytes = cache::writePowerFile(samplePowers());
    // Records run a, its two events, b, c, c's event. Cutting 20 bytes leaves 18 of c's event, so
    // c keeps its record but no events.
    const cache::PowerFile cut = cache::readPowerFile(QByteArrayView(bytes).first(bytes.size() - 20));
    EXPECT_EQ(cut.status, ReadStatus::Truncated);
    ASSERT_EQ(cut.securities.size(), 3);     // the last security record is whole
    EXPECT_TRUE(cut.securities[2].powers.empty());

    for (int at : {0, 4}) {   // either signature word spoiled
        QByteArray bad = bytes;
        // XOR with 0x55 changes one byte of the first or second signature word; either is enough
        // to refuse the whole file.
        bad[at] = char(bad[at] ^ 0x55);
        const cache::PowerFile f = cache::readPowerFile(bad);
        EXPECT_EQ(f.status, ReadStatus::NoSignature) << at;
        EXPECT_TRUE(f.securities.isEmpty());
    }
    // Five bytes cannot hold the 8-byte header.
    EXPECT_EQ(cache::readPowerFile(QByteArrayView(bytes).first(5)).status, ReadStatus::Empty);
}

// --------------------------------------------------------------------------
TEST(CacheFileIo, WholeFileWriteCreatesTheFolderAndReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(cache::kPowerFile));
    const QByteArray bytes = cache::writePowerFile(samplePowers());
    ASSERT_TRUE(cache::writeWholeFile(path, bytes));
    EXPECT_EQ(cache::readWholeFile(path), bytes);
    EXPECT_TRUE(cache::readWholeFile(dir.filePath("missing.dat")).isEmpty());
    // A limit of 10 bytes, below the file's 236, gives an empty result rather than a partial read.
    EXPECT_TRUE(cache::readWholeFile(path, 10).isEmpty());   // over the size limit
    EXPECT_EQ(cache::codeTableFile(wire::kPrefixSH), "CD/SH.dat");
}

// The prefix of a code table comes from the server; only letters (and the
// plate market's "$") may reach the file name.
TEST(CacheFileIo, CodeTableFileNameOnlyFromPrefixLetters)
{
    struct Case { char a, b; const char* expected; };
    const Case cases[] = {
        {'S', 'H', "CD/SH.dat"}, {'B', '$', "CD/B$.dat"}, {'h', 'k', "CD/hk.dat"},
        {'.', '.', ""}, {'S', '/', ""}, {'\0', 'H', ""}, {'\\', 'x', ""}, {'S', ' ', ""},
        {'1', 'A', ""}, {char(0xCF), char(0xC9), ""},   // a digit; two GBK bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((std::string{c.a, c.b}));
        EXPECT_EQ(cache::codeTableFile(wire::prefixWord(c.a, c.b)), QString::fromLatin1(c.expected));
    }
}

// ---------------------------------------------------------------------------
// Hand-written files: every field at its documented offset, built byte by
// byte without the project's writers, so that a swapped or shifted field in
// a reader or a writer fails here rather than agreeing with itself.

namespace {

// Appends little-endian, low byte first: u16(0x0603) appends 0x03 then 0x06, and u32 appends its
// low half then its high half. Each call returns the builder, so fields chain in file order.
struct Bytes {
    QByteArray b;
    Bytes& u8(unsigned v) { b.append(char(v)); return *this; }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // Copies the float's bit pattern into a word, so the file holds its exact bits.
    Bytes& f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    Bytes& text(const char* s) { b.append(s); return *this; }
    Bytes& zeros(int n) { b.append(QByteArray(n, '\0')); return *this; }
    // A counted string in a fixed field of width bytes.
    Bytes& counted(const QByteArray& s, int width)
    {
        // One length byte, the bytes, then zeros to fill the field: "600000" in 32 is 1 + 6 + 25
        // bytes. The text must be shorter than width.
        u8(unsigned(s.size())).b.append(s);
        return zeros(width - 1 - int(s.size()));
    }
    // A NUL-padded text in a fixed field of width bytes.
    Bytes& field(const QByteArray& s, int width)
    {
        // Unlike counted there is no length byte: the text starts the field and NULs fill the
        // rest.
        b.append(s);
        return zeros(width - int(s.size()));
    }
};

}  // namespace

TEST(CacheFileBytes, MarketBase)
{
    Bytes f;
    f.u8(2);
    // An exchange header of 8 bytes: two prefix letters, two zero bytes, the market attribute
    // word, the book depth and the number of sets.
    f.text("SH").zeros(2).u16(0x0603).u8(5).u8(1);               // exchange 0: one set
    // A set: its fragment count, then an open and a close word for each fragment.
    f.u8(2).u16(930).u16(1130).u16(1300).u16(1500);
    f.text("SZ").zeros(2).u16(0x000F).u8(3).u8(2);               // exchange 1: two sets
    f.u8(1).u16(930).u16(1500);
    f.u8(3).u16(900).u16(1015).u16(1030).u16(1130).u16(1330).u16(1500);

    const cache::MarketBaseFile m = cache::readMarketBase(f.b);
    ASSERT_EQ(m.status, ReadStatus::Ok);
    ASSERT_EQ(m.exchanges.size(), 2);
    const TExcInfo& sh = m.exchanges[0];
    const TExcInfo& sz = m.exchanges[1];
    EXPECT_EQ(wire::prefixText(sh.mwPrefix), "SH");
    EXPECT_EQ(wire::prefixText(sz.mwPrefix), "SZ");
    EXPECT_EQ(sz.miExc, 1);
    EXPECT_EQ(sh.mwMarketAttr, 0x0603);
    EXPECT_EQ(sh.mbyDynaBSNum, 5);
    EXPECT_EQ(sz.mbyDynaBSNum, 3);
    ASSERT_EQ(sh.mpTradeTime.size(), 1u);
    ASSERT_EQ(sz.mpTradeTime.size(), 2u);
    ASSERT_EQ(sh.mpTradeTime[0].mFrags.size(), 2u);
    EXPECT_EQ(sh.mpTradeTime[0].mFrags[1].mwOpen, 1300);
    EXPECT_EQ(sh.mpTradeTime[0].mFrags[1].mwClose, 1500);
    ASSERT_EQ(sz.mpTradeTime[1].mFrags.size(), 3u);
    EXPECT_EQ(sz.mpTradeTime[1].mFrags[0].mwOpen, 900);
    EXPECT_EQ(sz.mpTradeTime[1].mFrags[2].mwClose, 1500);
    // The writer must give back exactly these bytes, tying both reader and writer to the layout.
    EXPECT_EQ(cache::writeMarketBase(m.exchanges), f.b);
}

TEST(CacheFileBytes, CodeTable)
{
    // Four characters, twelve bytes of UTF-8, within the 31 a 32-byte counted field allows.
    const QByteArray name = QStringLiteral("浦发银行").toUtf8();
    Bytes f;
    f.u16(1);
    f.counted("600000", 32).counted(name, 32).counted("PFYH", 16);
    f.u8(1).u8(2).u16(100);                                       // type, precision, lot
    // With bit 30 set, the low 30 bits read back multiplied by 16, as checked below; the writer
    // must encode that value the same way.
    f.u32((1u << 30) | 0x3FFFFFFFu).u32(7654321u);               // floating (packed, base 16), total shares
    f.u32(1050).u32(1155).u32(945);                              // last close, limits
    f.u8(1);                                                     // trading-time set
    f.u32(1001).u32(1002).u32(1003);                             // closes 7, 30, 365 days ago
    ASSERT_EQ(f.b.size(), 2 + 117);

    const cache::CodeTableFile t = cache::readCodeTable(f.b);
    ASSERT_EQ(t.status, ReadStatus::Ok);
    ASSERT_EQ(t.entries.size(), 1);
    const TCODE_RECORD& r = t.entries[0];
    EXPECT_EQ(r.m_code, "600000");
    EXPECT_EQ(r.m_name, name);
    EXPECT_EQ(r.m_pinyin, "PFYH");
    EXPECT_EQ(r.m_type, 1);
    EXPECT_EQ(r.m_prec, 2);
    EXPECT_EQ(r.m_volUnit, 100);
    EXPECT_EQ(r.m_floatShares, int64_t(0x3FFFFFFF) * 16);
    EXPECT_EQ(r.m_totalShares, 7654321);
    EXPECT_EQ(r.m_lastClose, 1050u);
    EXPECT_EQ(r.m_upLimit, 1155u);
    EXPECT_EQ(r.m_downLimit, 945u);
    EXPECT_EQ(r.m_timeSet, 1);
    EXPECT_EQ(r.m_close7, 1001u);
    EXPECT_EQ(r.m_close30, 1002u);
    EXPECT_EQ(r.m_close365, 1003u);
    EXPECT_EQ(cache::writeCodeTable(t.entries), f.b);
}

TEST(CacheFileBytes, Finance)
{
    Bytes f;
    f.u32(0xA1CD97D3u).u32(0);
    // Two prefix bytes and the 32-byte code field, then the publish, report and float times.
    f.text("SZ").field("000001", 32).u32(20250101).u32(20241231).u32(20250102);
    // Each float holds its index plus 0.5, so a value read back names its slot: 11.5 is float 11,
    // at offset 46 + 11 * 4 = 90.
    for (int k = 0; k < 48; ++k) f.f32(float(k) + 0.5f);       // every Single its own value
    ASSERT_EQ(f.b.size(), 8 + 238);

    const cache::FinanceFile fin = cache::readFinanceFile(f.b);
    ASSERT_EQ(fin.status, ReadStatus::Ok);
    ASSERT_EQ(fin.records.size(), 1u);
    const TBASIC_FINANCE& r = fin.records[0];
    EXPECT_EQ(cache::financeFullCode(r), QStringLiteral("SZ000001"));
    // The record is packed: its fields are compared as copies, never bound
    // to references at unaligned addresses.
    EXPECT_EQ(uint32_t(r.m_tPubTime), 20250101u);
    EXPECT_EQ(uint32_t(r.m_tRepTime), 20241231u);
    EXPECT_EQ(uint32_t(r.m_tFloatTime), 20250102u);
    EXPECT_FLOAT_EQ(r.m_fEarnPS, 0.5f);           // offset 46
    EXPECT_FLOAT_EQ(r.m_fAssetPS, 1.5f);
    EXPECT_FLOAT_EQ(r.m_fAsset, 11.5f);
    EXPECT_FLOAT_EQ(r.m_fMainIncome, 24.5f);
    EXPECT_FLOAT_EQ(r.m_fAllProfit, 29.5f);
    EXPECT_FLOAT_EQ(r.m_fNetProfit, 30.5f);
    EXPECT_FLOAT_EQ(r.m_fAShare, 34.5f);
    EXPECT_FLOAT_EQ(r.m_fPrefOrOtherShare, 47.5f);   // offset 234
    EXPECT_EQ(cache::writeFinanceFile(fin.records), f.b);
}

TEST(CacheFileBytes, ExRights)
{
    Bytes f;
    // The two signature words of the power file.
    f.u32(0xFE43C892u).u32(0xFBCC83DDu);
    // A security record: a first word of all ones, the prefix letters and a 32-byte code field, 38
    // bytes in all.
    f.u32(0xFFFFFFFFu).text("SH").field("600000", 32);
    // An event: its time, four floats (give, pei, pei price, profit) and 18 zero bytes to reach
    // 38.
    f.u32(1500000000).f32(0.3f).f32(0.1f).f32(5.5f).f32(0.25f).zeros(18);
    f.u32(1600000000).f32(0).f32(0).f32(0).f32(0.5f).zeros(18);
    ASSERT_EQ(f.b.size(), 8 + 3 * 38);

    const cache::PowerFile p = cache::readPowerFile(f.b);
    ASSERT_EQ(p.status, ReadStatus::Ok);
    ASSERT_EQ(p.securities.size(), 1);
    const cache::PowerSecurity& s = p.securities[0];
    EXPECT_EQ(s.fullCode(), QStringLiteral("SH600000"));
    ASSERT_EQ(s.powers.size(), 2u);
    EXPECT_EQ(wire::dateTimeToWireTime(s.powers[0].mDate), 1500000000u);
    EXPECT_FLOAT_EQ(s.powers[0].msGive, 0.3f);
    EXPECT_FLOAT_EQ(s.powers[0].msPei, 0.1f);
    EXPECT_FLOAT_EQ(s.powers[0].msPeiPrice, 5.5f);
    EXPECT_FLOAT_EQ(s.powers[0].msProfit, 0.25f);
    EXPECT_FLOAT_EQ(s.powers[1].msProfit, 0.5f);
    EXPECT_EQ(cache::writePowerFile(p.securities), f.b);
}
