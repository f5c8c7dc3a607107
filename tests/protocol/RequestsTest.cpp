/*
 * Checks each wire request builder byte for byte against hand-written hex, then checks the limits
 * the builders enforce: the watch-list upload cap, the one- or four-byte counted-code header, the
 * 255-code count, the buffer capacity and the day-statistics sign rule. hx turns the hex notation
 * into bytes, bytesOf reads back header and body, and LogCapture collects warnings and critical
 * messages so refusals can be counted. Each builder writes into one RequestBuffer and returns
 * false when it refuses. The tests then expect size 0, so no earlier request is left to send.
 */
#include "protocol/Requests.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

using namespace wire;

namespace {

// Hand-written bytes: hex pairs, blanks ignored, "XX*N" repeats byte XX N times.
QByteArray hx(const char* text)
{
    QByteArray out;
    // simplified() collapses whitespace runs to single blanks, so split(' ') yields one token per
    // group. Empty text yields one empty token, which is skipped.
    for (const QByteArray& tok : QByteArray(text).simplified().split(' ')) {
        if (tok.isEmpty()) continue;
        // For "XX*N", only the first decoded byte before the star is repeated, so "00*28" appends
        // 28 zero bytes.
        const qsizetype star = tok.indexOf('*');
        if (star >= 0) {
            const QByteArray byte = QByteArray::fromHex(tok.left(star));
            out.append(QByteArray(tok.mid(star + 1).toInt(), byte.at(0)));
        } else {
            // A plain token may hold several hex pairs; each pair becomes one byte.
            out.append(QByteArray::fromHex(tok));
        }
    }
    return out;
}

// Header and body as one array, so the golden hex covers both.
QByteArray bytesOf(const RequestBuffer& b) { return b.view().toByteArray(); }

// Collects what the builders log while it lives.
class LogCapture {
public:
    // s_lines is static, so construction clears lines left by an earlier capture. The previous
    // handler is saved for the destructor to restore.
    LogCapture() { s_lines.clear(); m_prev = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(m_prev); }
    const QStringList& lines() const { return s_lines; }

private:
    // Static because qInstallMessageHandler takes a plain function. Debug and info messages are
    // dropped, so only refusals are counted.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        if (type == QtCriticalMsg || type == QtWarningMsg) s_lines.append(msg);
    }
    // One list shared by every LogCapture, so only one capture should be alive at a time.
    static inline QStringList s_lines;
    QtMessageHandler m_prev = nullptr;
};

// DIGEST_FIELD holds these 32 characters as bytes, followed by one zero byte.
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef");
// kSZ000001 and kSH000001 share the code text and differ only in the prefix word.
const SplitCode kSH600000{prefixWord('S', 'H'), "600000"};
const SplitCode kSZ000001{prefixWord('S', 'Z'), "000001"};
const SplitCode kSH000001{prefixWord('S', 'H'), "000001"};

// Fills user name, digest, group number, version and name; the remaining fields keep their
// defaults.
GroupRequest group(uint8_t number, int64_t version, const QString& name = {})
{
    GroupRequest g;
    g.userName = QStringLiteral("alice");
    g.passwordDigest = kDigest;
    g.group = number;
    g.version = version;
    g.groupName = name;
    return g;
}

// Field contents written out once, by hand.
#define DIGEST_FIELD "30313233343536373839616263646566 30313233343536373839616263646566 00"   // 33 bytes
// The five name bytes, padded with zeros to the fixed width.
#define ALICE_FIELD "616c696365 00*28"                                                        // 33 bytes
// Each code macro is two prefix bytes, a one-byte count of 06 and six code characters: 9 bytes.
#define CODE_SH600000 "5348 06 363030303030"
#define CODE_SZ000001 "535a 06 303030303031"
#define CODE_SH000001 "5348 06 303030303031"

struct GoldenCase {
    const char* name;
    // Returns the builder's own result, so a refusal fails the case.
    std::function<bool(RequestBuffer&)> build;
    const char* bytes;   // header + body
};

}  // namespace

// Every builder against bytes written from the request tables. Before each
// case the buffer holds a full-size request of 'x' bytes, so any padding byte
// a builder leaves unwritten shows up.
TEST(RequestBuilders, GoldenBytes)
{
    const GoldenCase cases[] = {
        {"33001 type xml", [](RequestBuffer& b) { return buildTypeXMLRequest(b, 0x1234); },
         "e980 0000 03000000 00000000  00 3412"},
        {"33002 market info", [](RequestBuffer& b) { return buildMarketInfoRequest(b); },
         "ea80 0000 02000000 00000001  0000"},
        {"33003 code table", [](RequestBuffer& b) { return buildCodeTableRequest(b, 1, true, kPrefixSZ, 0xAABBCCDD); },
         "eb80 0000 0c000000 01000102  535a 0000 ddccbbaa 00000000"},
        {"33004 market dyna", [](RequestBuffer& b) { return buildMarketDynaRequest(b, kPrefixSH, 0x01020304); },
         "ec80 0000 06000000 53480000  5348 04030201"},
        {"33005 trend", [](RequestBuffer& b) { return buildTrendRequest(b, makeExpand(6, 5, 2, 1), 1, kSH600000); },
         "ed80 0000 0d000000 01020506  0000 01 07 " CODE_SH600000},
        {"33005 trend companion",
         [](RequestBuffer& b) { return buildTrendRequest(b, makeExpand(6, 5, 0, 10), 0, kSH000001, true); },
         "ed80 0000 07000000 0a000506  0000 00 07 5348 00"},
        {"33006 k-line",
         [](RequestBuffer& b) { return buildKLineRequest(b, makeExpand(7, 5, 3, (1 << 5) | 2), 5, 0xFFFFFFFFu, -120, kSH600000); },
         "ee80 0000 12000000 22030507  05 ffffffff 88ffffff " CODE_SH600000},
        {"33007 trade details",
         [](RequestBuffer& b) { return buildTradeDetailRequest(b, makeExpand(8, 5, 0, 1), 100, 50, kSZ000001); },
         "ef80 0000 11000000 01000508  64000000 32000000 " CODE_SZ000001},
        {"33008 type list",
         [](RequestBuffer& b) { return buildTypeListRequest(b, makeExpand(4) | 0x1234, 7, 20, 30, 12, true, true); },
         "f080 0600 0b000000 34120004  07000000 1400 8d01 1e 0c 01"},
        {"33008 up/down list",
         [](RequestBuffer& b) { return buildTypeUpDownListRequest(b, makeExpand(18) | 2, 3, 10, 5, false, false); },
         "f080 0200 0b000000 02000012  03000000 0000 0000 0a 05 00"},
        {"33009 one security",
         [](RequestBuffer& b) { return buildDynaInfoRequest(b, makeExpand(18, 0, 0, 3), kSH600000); },
         "f180 0000 0c000000 03000012  0000 01 " CODE_SH600000},
        {"33009 dyna list pushed",
         [](RequestBuffer& b) { return buildDynaListRequest(b, makeExpand(5, 9), {kSH600000, kSZ000001}, true); },
         "f180 0400 15000000 00000905  0000 02 " CODE_SH600000 " " CODE_SZ000001},
        {"33009 index list", [](RequestBuffer& b) { return buildIndexListRequest(b, makeExpand(16), {kSH000001}); },
         "f180 0000 0c000000 00000010  0000 01 " CODE_SH000001},
        {"33009 watch list",
         [](RequestBuffer& b) { return buildWatchListQuoteRequest(b, makeExpand(4, 2) | 7, {kSH600000}, false); },
         "f180 0200 0c000000 07000204  8d01 01 " CODE_SH600000},
        {"33009 common list",
         [](RequestBuffer& b) { return buildCommonListRequest(b, makeExpand(20) | 9, {kSZ000001}); },
         "f180 0600 0c000000 09000014  8d01 01 " CODE_SZ000001},
        {"33009 prime indexes",
         [](RequestBuffer& b) {
             // toCodeList splits each text into a prefix and a code, as the second code's bytes
             // show.
             return buildPrimeIndexRequest(b, toCodeList({QStringLiteral("SH000001"), QStringLiteral("SZ399001")}));
         },
         "f180 0200 15000000 00000003  0000 02 " CODE_SH000001 " 535a 06 333939303031"},
        {"33009 plates of a stock",
         [](RequestBuffer& b) {
             // The first two characters become the prefix word, and the remaining six become the
             // counted code.
             return buildStockPlateQuoteRequest(b, makeExpand(17, 1) | 0x20, {toWireCode(QStringLiteral("B$991001"))});
         },
         "f180 0000 0c000000 20000111  0000 01 4224 06 393931303031"},
        {"33009 alert codes", [](RequestBuffer& b) { return buildPreAlertQuoteRequest(b, {kSH600000}); },
         "f180 0000 0c000000 00000018  0000 01 " CODE_SH600000},
        {"33009 mock codes, empty", [](RequestBuffer& b) { return buildMockQuoteRequest(b, {}); },
         "f180 0000 03000000 00000019  0000 00"},
        {"33010 cancel push", [](RequestBuffer& b) { return buildCancelPushRequest(b, {33008, 33009, 33019}); },
         "f280 0100 06000000 00000000  f080 f180 fb80"},
        {"33013 file",
         [](RequestBuffer& b) { return buildFileRequest(b, makeExpand(utFinance), 0x11223344, 5, QStringLiteral("full.FIN")); },
         "f580 0000 11000000 00000009  44332211 05000000 08 66756c6c2e46494e"},
        {"33018 plate sub-class", [](RequestBuffer& b) { return buildPlateSubClassRequest(b, 2, 0x0102); },
         "fa80 0000 06000000 0200000c  0000 02010000"},
        {"33019 plate members",
         [](RequestBuffer& b) { return buildPlateMemberListRequest(b, makeExpand(4) | 0x11, 4, 0, 25, 0, false, 3, true); },
         "fb80 0600 0d000000 11000004  04000000 0000 8001 19 00 00 0300"},
        {"33019 plate up/down", [](RequestBuffer& b) { return buildPlateUpDownRequest(b, 1, 4, 0x21, 7); },
         "fb80 0200 0d000000 01000013  04000000 0000 0000 01 21 01 0700"},
        {"33020 stock plates", [](RequestBuffer& b) { return buildStockPlateRequest(b, makeExpand(17) | 5, kSH600000); },
         "fc80 0000 09000000 05000011  " CODE_SH600000},
        {"33022 day statistics",
         [](RequestBuffer& b) { return buildDayStatRequest(b, makeExpand(23, 5, 1), 1, kSH600000); },
         "fe80 0000 0f000000 00010517  ffff ffffffff " CODE_SH600000},
        {"33024 market day statistics",
         [](RequestBuffer& b) { return buildMarketDayStatRequest(b, kPrefixSZ, 0x0A0B0C0D); },
         "0081 0000 06000000 535a0000  535a 0d0c0b0a"},
        {"33027 security's type list",
         [](RequestBuffer& b) {
             return buildCommTypeListRequest(b, makeExpand(15, 5) | 8, kNoSetId, 20, 3, true, kNoPlatePos, kSZ000001, false);
         },
         "0381 0200 16000000 0800050f  ffffffff 0600 8d01 14 03 01 ffff " CODE_SZ000001},
        {"33028 short notices", [](RequestBuffer& b) { return buildShortNoticeRequest(b, 10, 20); },
         "0481 0400 06000000 00000000  0a000000 1400"},
        {"33029 index movers", [](RequestBuffer& b) { return buildIndexOfUpRequest(b, kPrefixSH, 1, 1); },
         "0581 0000 06000000 0b000000  5348 0000 0f 01"},
        {"33030 market stock plates", [](RequestBuffer& b) { return buildMarketStockPlateRequest(b, 1, kPrefixSZ); },
         "0681 0000 02000000 01000011  535a"},
        {"33031 marker history",
         [](RequestBuffer& b) { return buildHistoryMarkerRequest(b, makeExpand(0, 5, 0, 2), 0xBEEF, kSH600000); },
         "0781 0000 0b000000 02000500  efbe " CODE_SH600000},
        {"33032 current markers",
         [](RequestBuffer& b) { return buildCurrentMarkerRequest(b, makeExpand(0, 5, 0, 2), 3, kSH600000); },
         "0881 0000 0e000000 02000500  00000000 03 " CODE_SH600000},
        {"33033 previous days",
         [](RequestBuffer& b) { return buildMultiDayStatRequest(b, makeExpand(23, 5, 2), kSZ000001); },
         "0981 0000 09000000 00020517  " CODE_SZ000001},
        {"34001 notice", [](RequestBuffer& b) { return buildNoticeRequest(b, 0xC0A80102, 77); },
         "d184 0000 a4000000 00000000  0201a8c0 4d000000 00*156"},
        {"34011 account used", [](RequestBuffer& b) { return buildAccountUsedRequest(b, 2, QStringLiteral("ab@c.cn")); },
         "db84 0000 28000000 02000000  02 616240632e636e 00*32"},
        {"34012 register",
         [](RequestBuffer& b) {
             // Each text goes into a fixed-width field padded with zeros. The padding counts in
             // the expected bytes depend on each text's encoded length.
             RegisterForm f;
             f.clientAddress = 0x7F000001;
             f.userName = QStringLiteral("张三");
             f.passwordDigest = kDigest;
             f.mobile = QStringLiteral("13800138000");
             f.email = QStringLiteral("a@b.cn");
             f.nickName = QStringLiteral("小明");
             f.sex = 1;
             f.birth = 19900101;
             f.refer = 16;
             return buildRegisterRequest(b, f);
         },
         "dc84 0020 a4000000 00000000  0100007f 00 e5bca0e4b889 00*27 " DIGEST_FIELD
         " 3133383030313338303030 00  6140622e636e 00*31  d0a1c3f7 00*29  01 c5a62f01 10000000 0000"},
        {"34013 login",
         [](RequestBuffer& b) { return buildLoginRequest(b, 0x7F000001, QStringLiteral("alice"), kDigest, 1001); },
         "dd84 0020 4e000000 00000000  0100007f 00 " ALICE_FIELD " " DIGEST_FIELD " 01 e903 00000000"},
        {"34017 verification code",
         [](RequestBuffer& b) { return buildVerifyCodeRequest(b, 1, QStringLiteral("13800138000")); },
         "e184 0000 28000000 00000000  01 3133383030313338303030 00*28"},
        {"34020 reset password",
         [](RequestBuffer& b) { return buildResetPasswordRequest(b, 1, QStringLiteral("13800138000"), 123456, kDigest); },
         "e484 0000 4d000000 00000000  01 3133383030313338303030 00*26 40e20100 "
         "30313233343536373839616263646566 30313233343536373839616263646566 000000"},
        {"34031 watch-list upload",
         [](RequestBuffer& b) {
             WatchMember m{QStringLiteral("SH600000"), 20240105, 12.5f, 1000};
             // Starts true so the case proves the builder clears it for a list under the cap.
             bool cut = true;
             bool ok = buildUploadWatchListRequest(b, group(1, 0x0102030405060708, QStringLiteral("自选1")), {m}, &cut);
             return ok && !cut;
         },
         "ef84 0000 9e000000 01000000  00 " ALICE_FIELD " " DIGEST_FIELD " 00 01 0807060504030201 "
         "e887aae9808931 00*26  5348363030303030 00*24 e9d63401 00004841 e803000000000000"},
        {"34031 catalog upload",
         [](RequestBuffer& b) {
             // The catalog text follows the fixed fields unpadded, and the body length counts it.
             return buildUploadCatalogRequest(b, group(2, 5, QStringLiteral("策略")), QStringLiteral("1,2,3"));
         },
         "ef84 0000 73000000 62000306  00 " ALICE_FIELD " " DIGEST_FIELD " 01 02 0500000000000000 "
         "e7ad96e795a5 00*27  312c322c33"},
        {"34032 watch-list download", [](RequestBuffer& b) { return buildDownloadWatchListRequest(b, group(0, 0)); },
         "f084 0200 4f000000 00000000  00 " ALICE_FIELD " " DIGEST_FIELD " 00 00 0000000000000000 0000"},
        {"34032 catalog download, one group",
         [](RequestBuffer& b) { return buildDownloadCatalogRequest(b, group(3, 9), false); },
         "f084 0000 4f000000 63000306  00 " ALICE_FIELD " " DIGEST_FIELD " 01 03 0900000000000000 0000"},
        {"34032 catalog download, all groups",
         [](RequestBuffer& b) { return buildDownloadCatalogRequest(b, group(10, 0), true); },
         "f084 0200 4f000000 6a000306  00 " ALICE_FIELD " " DIGEST_FIELD " 01 0a 0000000000000000 0000"},
        {"34033 catalog delete", [](RequestBuffer& b) { return buildDeleteCatalogRequest(b, group(4, 0)); },
         "f184 0000 4f000000 64000306  00 " ALICE_FIELD " " DIGEST_FIELD " 01 04 0000000000000000 0000"},
        {"39001 mock login",
         [](RequestBuffer& b) { return buildMockLoginRequest(b, 0x7F000001, QStringLiteral("alice"), kDigest, 1001); },
         "5998 0000 4e000000 00000000  0100007f 00 " ALICE_FIELD " " DIGEST_FIELD " 01 e903 00000000"},
        {"39002 mock join",
         [](RequestBuffer& b) { return buildMockJoinRequest(b, 7, 0x1122334455667788, 1000000); },
         "5a98 0000 28000000 07000000  8877665544332211 40420f0000000000 00*24"},
        {"39003 mock submit",
         [](RequestBuffer& b) { return buildMockSubmitRequest(b, 8, 1, 2, QStringLiteral("SZ000001"), 1234, 300); },
         "5b98 0000 2f000000 08000000  0100000000000000 02 535a303030303031 00000000 d2040000 2c010000 00*18"},
        {"39004 mock cancel", [](RequestBuffer& b) { return buildMockCancelRequest(b, 9, 1, 0x0A0B); },
         "5c98 0000 22000000 09000000  0100000000000000 0b0a000000000000 00*18"},
        {"39005 mock query",
         [](RequestBuffer& b) { return buildMockQueryRequest(b, 10, 1, 1, 0x65000000, 0x65100000, 42); },
         "5d98 0000 2b000000 0a000000  0100000000000000 01 00000065 00001065 2a00000000000000 00*18"},
    };

    // One buffer is reused across all cases, so each builder runs over the previous contents.
    RequestBuffer buf;
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // kMaxCatalogText characters of catalog text fill the buffer exactly, as the next check
        // confirms. Any byte the builder skips therefore shows up as 'x'.
        ASSERT_TRUE(buildUploadCatalogRequest(buf, group(0, 0), QString(int(kMaxCatalogText), QLatin1Char('x'))));
        ASSERT_EQ(buf.size(), RequestBuffer::kCapacity);

        ASSERT_TRUE(c.build(buf));
        const QByteArray want = hx(c.bytes);
        EXPECT_EQ(bytesOf(buf).toHex(' '), want.toHex(' '));
        // Catches a size left over from the longer filler request.
        EXPECT_EQ(buf.size(), size_t(want.size()));
        // m_nLen counts only the body, so the header size is taken off.
        EXPECT_EQ(buf.head().m_nLen, uint32_t(want.size()) - kHeadSize);
    }
}

// A watch list of more than 42 members sends the first 42 and says so.
TEST(RequestBuilders, WatchListUploadStopsAt42Members)
{
    QList<WatchMember> members;
    // Codes run from SH600000 to SH600042, with dates 20240101 + i and a last field of i.
    for (int i = 0; i < 43; ++i)
        members.append({QStringLiteral("SH6000%1").arg(i, 2, 10, QLatin1Char('0')), 20240101 + i, 1.0f, i});

    RequestBuffer buf;
    bool cut = false;
    ASSERT_TRUE(buildUploadWatchListRequest(buf, group(0, 0), members, &cut));
    EXPECT_TRUE(cut);
    // 110 fixed bytes plus 42 members of 48 bytes: 110 + 2016 = 2126.
    EXPECT_EQ(buf.head().m_nLen, 2126u);
    EXPECT_EQ(buf.size(), 12u + 2126u);
    // The 42nd member is the last one sent.
    const uint8_t* last = buf.body() + 110 + 41 * 48;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(last), 9), QByteArray("SH600041\0", 9));
    EXPECT_EQ(ld32(last + 32), uint32_t(20240101 + 41));
    EXPECT_EQ(ld64(last + 40), 41u);

    // Exactly 42 members give the same length and no cut.
    members.removeLast();
    ASSERT_TRUE(buildUploadWatchListRequest(buf, group(0, 0), members, &cut));
    EXPECT_FALSE(cut);
    EXPECT_EQ(buf.head().m_nLen, 2126u);

    // An empty list sends only the fixed part and clears the flag.
    ASSERT_TRUE(buildUploadWatchListRequest(buf, group(0, 0), {}, &cut));
    EXPECT_FALSE(cut);
    EXPECT_EQ(buf.head().m_nLen, 110u);
}

TEST(RequestBuilders, CompanionTrendRequestIsSevenBytesEndingInZero)
{
    RequestBuffer buf;
    // The last argument selects the companion form. Only the prefix and a zero count are sent,
    // without the code's digits.
    ASSERT_TRUE(buildTrendRequest(buf, makeExpand(utTrend, 1, 0, 10), 0, toWireCode(QStringLiteral("SH000001")), true));
    EXPECT_EQ(buf.head().m_nLen, 7u);
    EXPECT_EQ(buf.body()[6], 0);
    EXPECT_EQ(ld16(buf.body() + 4), kPrefixSH);
}

// A counted code of 128 bytes or more takes the four-byte header, and the
// body length counts it.
TEST(RequestBuilders, LongCountedCodeUsesFourByteHeader)
{
    struct Case { int len; const char* header; };
    // 127 still takes the one-byte form. From 128 on the header is four bytes.
    for (const Case& c : {Case{127, "7f"}, Case{128, "80010000"}, Case{130, "82010000"}}) {
        SCOPED_TRACE(c.len);
        RequestBuffer buf;
        const SplitCode code{kPrefixSH, QByteArray(c.len, 'c')};
        ASSERT_TRUE(buildKLineRequest(buf, makeExpand(utKLine), 0, 0xFFFFFFFFu, -10, code));
        const QByteArray header = hx(c.header);
        // Body = 11 fixed bytes + header + code, for example 11 + 4 + 128 = 143.
        EXPECT_EQ(buf.head().m_nLen, uint32_t(11 + header.size() + c.len));
        // The code header sits after the 12-byte request header and the 11 fixed body bytes.
        EXPECT_EQ(bytesOf(buf).mid(12 + 11, header.size()).toHex(), header.toHex());
        EXPECT_EQ(bytesOf(buf).right(1), QByteArray("c"));
    }
}

// The count byte of a code list holds at most 255; more codes are refused
// with a logged error instead of wrapping to a short count.
TEST(RequestBuilders, CodeListCountIsLimitedTo255)
{
    CodeList codes;
    for (int i = 0; i < 256; ++i) codes.append(kSH600000);

    RequestBuffer buf;
    LogCapture log;
    // 255 codes fit: the count byte at body offset 2 holds 255, and the length is 3 + 255 × 9 =
    // 2298 with nothing logged.
    ASSERT_TRUE(buildDynaListRequest(buf, makeExpand(utDynaInfo), codes.first(255), false));
    EXPECT_EQ(buf.body()[2], 255);
    EXPECT_EQ(buf.head().m_nLen, 3u + 255u * 9u);
    EXPECT_TRUE(log.lines().isEmpty());

    // 256 codes are refused, the buffer is emptied, and one line naming the count is logged.
    EXPECT_FALSE(buildDynaListRequest(buf, makeExpand(utDynaInfo), codes, false));
    EXPECT_EQ(buf.size(), 0u);   // nothing left to send
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("256 codes"))) << log.lines().first().toStdString();

    // Every 33009 variant shares the limit.
    EXPECT_FALSE(buildWatchListQuoteRequest(buf, 0, codes, true));
    EXPECT_FALSE(buildPrimeIndexRequest(buf, codes));
    EXPECT_FALSE(buildPreAlertQuoteRequest(buf, codes));
}

namespace {
// A request buffer followed by a guard zone that must never be written.
struct GuardedBuffer {
    RequestBuffer buf;
    // Declared after buf, so it lies behind buf's storage; any write past the buffer changes the
    // 0xA5 pattern.
    uint8_t guard[256];
};
}  // namespace

// Requests whose bytes would not fit are refused: the guard behind the buffer
// stays intact and no stale request stays sendable.
TEST(RequestBuilders, OversizedRequestsAreRefused)
{
    auto g = std::make_unique<GuardedBuffer>();
    std::memset(g->guard, 0xA5, sizeof g->guard);
    RequestBuffer& buf = g->buf;
    auto guardIntact = [&] {
        for (uint8_t b : g->guard)
            if (b != 0xA5) return false;
        return true;
    };

    // Lines accumulate through the test: 2 after the catalog refusals, 7 after five more, and 9
    // after the two day-statistics refusals.
    LogCapture log;
    // The longest catalog text that fits fills the buffer exactly.
    ASSERT_TRUE(buildUploadCatalogRequest(buf, group(1, 0), QString(int(kMaxCatalogText), QLatin1Char('a'))));
    EXPECT_EQ(buf.size(), RequestBuffer::kCapacity);
    EXPECT_TRUE(log.lines().isEmpty());

    // One byte more is refused; a GBK text counts its encoded bytes.
    EXPECT_FALSE(buildUploadCatalogRequest(buf, group(1, 0), QString(int(kMaxCatalogText) + 1, QLatin1Char('a'))));
    EXPECT_EQ(buf.size(), 0u);
    // Half the limit plus one of a character that GBK encodes in two bytes is under the limit by
    // characters but over it by bytes.
    EXPECT_FALSE(buildUploadCatalogRequest(buf, group(1, 0), QString(int(kMaxCatalogText) / 2 + 1, QChar(0x6D66))));
    EXPECT_EQ(buf.size(), 0u);
    EXPECT_EQ(log.lines().size(), 2);

    // 255 codes of 40 characters: the count fits, the bytes do not.
    CodeList longCodes;
    // Each code takes 2 + 1 + 40 = 43 bytes, and 255 × 43 = 10965, more than the body holds.
    for (int i = 0; i < 255; ++i) longCodes.append({kPrefixSH, QByteArray(40, '9')});
    EXPECT_FALSE(buildDynaListRequest(buf, 0, longCodes, false));

    // A single code or file name too long for the buffer.
    const SplitCode huge{kPrefixSH, QByteArray(9000, '1')};
    EXPECT_FALSE(buildKLineRequest(buf, 0, 0, 0, 1, huge));
    EXPECT_FALSE(buildTrendRequest(buf, 0, 0, huge));
    EXPECT_FALSE(buildFileRequest(buf, 0, 0, 0, QString(9000, QLatin1Char('f'))));
    // 4090 Words of two bytes make an 8180-byte body that fills the buffer exactly; 4091 is two
    // bytes over.
    EXPECT_FALSE(buildCancelPushRequest(buf, QList<uint16_t>(4091, 33009)));
    EXPECT_TRUE(buildCancelPushRequest(buf, QList<uint16_t>(4090, 33009)));
    EXPECT_EQ(buf.size(), RequestBuffer::kCapacity);

    // 33009 is 0x80F1, stored low byte first, so the final body byte is 0x80.
    EXPECT_EQ(buf.body()[RequestBuffer::kMaxBody - 1], 0x80);   // last byte of the last Word
    EXPECT_TRUE(guardIntact());
    EXPECT_EQ(log.lines().size(), 7);

    // Day statistics go back in time only: the largest day is sent negated,
    // a future day (and the one whose negation overflows) is refused.
    ASSERT_TRUE(buildDayStatRequest(buf, 0, INT32_MAX, kSH600000));
    // The day sits after the first two body bytes. In the golden case, day 1 appears there as -1.
    EXPECT_EQ(int32_t(ld32(buf.body() + 2)), -INT32_MAX);
    for (int32_t day : {-1, INT32_MIN}) {
        EXPECT_FALSE(buildDayStatRequest(buf, 0, day, kSH600000)) << day;
        // Each refusal also empties the buffer.
        EXPECT_EQ(buf.size(), 0u);
    }
    EXPECT_EQ(log.lines().size(), 9);
}
