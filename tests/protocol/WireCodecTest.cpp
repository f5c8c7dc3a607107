/*
 * Exercises the wire codec through its public functions. A ByteWriter fills a buffer the caller
 * owns and a ByteReader reads it back, so most tests write bytes, compare them as hex with the
 * expected layout, then read them back to check the round trip. Both classes carry a failure flag
 * that stays set once raised, and later calls change nothing. Other tests cover the free helpers
 * for packed quantities, scaled prices, China-time timestamps, dotted addresses, version numbers,
 * two-letter market prefixes, GBK text and the message head.
 */
#include "protocol/WireCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace wire;

namespace {

QByteArray writeCounted(const QByteArray& text)
{
    // Eight spare bytes leave room for the four-byte header, and the 0x55 fill makes any unwritten
    // byte visible.
    QByteArray buf(int(text.size()) + 8, '\x55');
    ByteWriter w(reinterpret_cast<uint8_t*>(buf.data()), size_t(buf.size()));
    w.counted(text);
    EXPECT_TRUE(w.ok());
    // Only the bytes the writer reports as written are returned, so callers can compare sizes
    // exactly.
    buf.truncate(qsizetype(w.pos()));
    return buf;
}

}  // namespace

// A reader tells the forms apart by bit 7 of the first byte, so 128 bytes
// must take the four-byte form to read back.
TEST(CountedString, HeaderFormDependsOnLength)
{
    struct Case { int len; QByteArray header; };
    // Lengths below 128 use one header byte. Longer ones use four: the first byte is (len mod 128)
    // | 0x80 and the other three hold len / 128, least significant first.
    const Case cases[] = {
        {0, QByteArray("\x00", 1)},
        {6, QByteArray("\x06", 1)},
        {127, QByteArray("\x7F", 1)},
        {128, QByteArray("\x80\x01\x00\x00", 4)},
        {129, QByteArray("\x81\x01\x00\x00", 4)},
        {300, QByteArray("\xAC\x02\x00\x00", 4)},        // 300 = 2*128 + 44
        {70000, QByteArray("\xF0\x22\x02\x00", 4)},      // 70000 = 546*128 + 112
    };
    for (const auto& c : cases) {
        QByteArray text(c.len, 'x');
        QByteArray enc = writeCounted(text);
        SCOPED_TRACE(c.len);
        EXPECT_EQ(enc.left(c.header.size()).toHex(), c.header.toHex());
        EXPECT_EQ(enc.size(), c.header.size() + c.len);
        ByteReader r(enc);
        EXPECT_EQ(r.counted(), text);
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(r.atEnd());
    }
}

TEST(CountedString, CountBeyondBodyFailsWithoutReadingPast)
{
    // The count of 5 promises more than the 3 body bytes present, so counted() returns empty and
    // raises the failure flag.
    const QByteArray shortOne("\x05" "abc", 4);
    ByteReader r(shortOne);
    EXPECT_TRUE(r.counted().isEmpty());
    EXPECT_FALSE(r.ok());

    // This four-byte header decodes to a length far beyond the two bytes that follow.
    const QByteArray longHeader("\x81\xFF\xFF\x7F" "ab", 6);
    ByteReader r2(longHeader);
    EXPECT_TRUE(r2.counted().isEmpty());
    EXPECT_FALSE(r2.ok());
    // 'a' is still unread, so a result of 0 comes from the failure flag and not from the end of
    // the data.
    EXPECT_EQ(r2.u8(), 0);   // stays failed
}

TEST(CountedString, FieldIsCutAndPadded)
{
    uint8_t buf[32];
    std::memset(buf, 0xEE, sizeof buf);
    ByteWriter w(buf, sizeof buf);
    // A 32-byte field holds the count byte plus at most 31 text bytes. The writer still advances
    // over the whole field.
    w.countedField(QByteArray(40, 'a'), 32);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(buf[0], 31);
    EXPECT_EQ(w.pos(), 32u);
    ByteReader r(buf, sizeof buf);
    EXPECT_EQ(r.countedField(32), QByteArray(31, 'a'));

    // A field whose count claims more than the field yields the field's rest.
    uint8_t bad[8] = {100, 'a', 'b', 0, 0, 0, 0, 0};
    ByteReader r2(bad, sizeof bad);
    // The count of 100 is limited to the 7 bytes left in the field. Those bytes are "ab" followed
    // by zeros, so only the first two are compared.
    EXPECT_EQ(r2.countedField(8).left(2), QByteArray("ab"));
    EXPECT_TRUE(r2.ok());
    EXPECT_TRUE(r2.atEnd());
}

TEST(FixedField, CutSoTerminatorFits)
{
    uint8_t buf[6];
    ByteWriter w(buf, sizeof buf);
    // A 6-byte field keeps one byte for the terminating zero, so only "abcde" fits.
    w.fixed("abcdefgh", 6);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buf), 6), QByteArray("abcde\0", 6));
    ByteReader r(buf, 6);
    EXPECT_EQ(r.fixed(6), QByteArray("abcde"));
}

TEST(ByteWriter, OverflowWritesNothingAndSticks)
{
    uint8_t buf[5] = {1, 2, 3, 4, 5};
    ByteWriter w(buf, sizeof buf);
    // The u32 uses 4 of the 5 bytes. The u16 needs 2, and the 1 byte that would fit is left
    // untouched.
    w.u32(0xAABBCCDD).u16(0x1122);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(buf[4], 5);
    w.u8(9);
    EXPECT_EQ(buf[4], 5);
    EXPECT_EQ(w.pos(), 4u);
}

TEST(PackedQuantity, Unpacks)
{
    // The top two bits pick the scale (×1, ×16, ×256, ×4096) and the low 30 bits are the mantissa.
    // For example, 0xC0000001 is mantissa 1 at ×4096.
    EXPECT_EQ(unpackQty(0), 0);
    EXPECT_EQ(unpackQty(0xC0000001u), 4096);
    EXPECT_EQ(unpackQty(0x7FFFFFFFu), int64_t(0x3FFFFFFF) * 16);
    EXPECT_EQ(unpackQty(0x3FFFFFFFu), 0x3FFFFFFF);
    EXPECT_EQ(unpackQty(0xFFFFFFFFu), int64_t(0x3FFFFFFF) << 12);
}

TEST(PackedQuantity, PacksToNearest)
{
    for (int64_t v : {int64_t(0), int64_t(1), int64_t(0x3FFFFFFF), int64_t(0x40000000),
                      int64_t(123456789012), int64_t(0x3FFFFFFF) << 12}) {
        SCOPED_TRACE(v);
        int64_t back = unpackQty(packQty(v));
        // Rounding to the nearest representable value keeps the error within half the step that
        // applies at that size.
        int64_t step = v <= 0x3FFFFFFF ? 1 : (v <= (int64_t(0x3FFFFFFF) << 4) ? 16 : 4096);
        EXPECT_LE(std::llabs(back - v), step / 2);
    }
    // Negative inputs clamp to 0, and values too large for any scale saturate to all ones.
    EXPECT_EQ(packQty(-5), 0u);
    EXPECT_EQ(packQty(int64_t(1) << 62), 0xFFFFFFFFu);
}

TEST(Prices, ScaleByPrecision)
{
    EXPECT_EQ(priceToWire(10.23, 2), 1023u);
    EXPECT_EQ(priceToWire(1.005, 3), 1005u);
    EXPECT_EQ(priceToWire(0, 2), 0u);
    EXPECT_DOUBLE_EQ(priceFromWire(1023, 2), 10.23);
    EXPECT_DOUBLE_EQ(priceFromWire(1005, 3), 1.005);
}

TEST(WireTime, IsChinaTimeWhateverTheMachineZone)
{
    const char* zones[] = {"UTC", "America/New_York", "Asia/Shanghai", "Pacific/Kiritimati"};
    const char* old = std::getenv("TZ");
    // The original TZ is saved so it can be restored after the loop.
    const QByteArray saved = old ? QByteArray(old) : QByteArray();
    for (const char* tz : zones) {
        SCOPED_TRACE(tz);
        setenv("TZ", tz, 1);
        tzset();
        // Second 0 gives 25569 whole days plus 8/24, the eight-hour China offset, whatever the
        // local zone.
        EXPECT_DOUBLE_EQ(wireTimeToDateTime(0), 25569.0 + 8.0 / 24.0);
        QDateTime t = wireTimeToChina(0);
        EXPECT_EQ(t.date(), QDate(1970, 1, 1));
        EXPECT_EQ(t.time(), QTime(8, 0));
        // 2024-03-01 09:30 China = 01:30 UTC.
        const uint32_t secs = 1709256600;
        QDateTime c = wireTimeToChina(secs);
        EXPECT_EQ(c.time(), QTime(9, 30));
        // Both directions must round-trip to the same second under every zone.
        EXPECT_EQ(chinaToWireTime(c), secs);
        EXPECT_EQ(dateTimeToWireTime(wireTimeToDateTime(secs)), secs);
    }
    if (old) setenv("TZ", saved.constData(), 1); else unsetenv("TZ");
    tzset();
}

TEST(ClientAddress, DottedText)
{
    struct Case { const char* text; uint32_t value; };
    // The four octets are packed with the first octet highest. Anything other than exactly four
    // numbers from 0 to 255 gives 0.
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001u},
        {"192.168.1.20", (((192u * 256 + 168) * 256 + 1) * 256 + 20)},
        {"10.0.1", 0}, {"1.2.3.4.5", 0}, {"", 0}, {"a.b.c.d", 0}, {"1.2.3.256", 0}, {"1..2.3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clientAddress(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(ClientVersion, Composed)
{
    // Each part becomes one decimal digit, most significant first.
    EXPECT_EQ(clientVersion(2, 3, 4, 5), 2345);
    EXPECT_EQ(ownClientVersion(), 1001);
}

TEST(MarketPrefix, WordsAndSplit)
{
    // The first letter is the low byte and the second the high byte: 'S' 0x53 and 'H' 0x48 give
    // 0x4853 = 18515.
    EXPECT_EQ(prefixWord(QByteArrayView("SH")), 18515);
    EXPECT_EQ(prefixWord(QByteArrayView("SZ")), 23123);
    EXPECT_EQ(prefixWord(QByteArrayView("B$")), 9282);
    EXPECT_EQ(prefixWord(QByteArrayView("HK")), 19272);
    EXPECT_EQ(prefixWord(QByteArrayView("OM")), 19791);
    EXPECT_EQ(prefixText(23123), QByteArray("SZ"));
    auto s = splitFullCode("SH600000");
    EXPECT_EQ(s.prefix, 18515);
    EXPECT_EQ(s.code, QByteArray("600000"));
    // Text shorter than two characters gives prefix 0.
    EXPECT_EQ(splitFullCode("S").prefix, 0);
}

TEST(AnsiText, Gbk)
{
    EXPECT_EQ(toAnsi(QStringLiteral("浦发银行")).toHex(), QByteArray("c6d6b7a2d2f8d0d0"));
    EXPECT_EQ(fromAnsi(QByteArray::fromHex("c6d6b7a2d2f8d0d0")), QStringLiteral("浦发银行"));
}

TEST(MessageHead, DeliveredLengthBoundsBody)
{
    uint8_t msg[20] = {};
    // The head and the body it declares fill the 20 bytes exactly, so 19 delivered bytes are one
    // short.
    writeHead(msg, TCMDHEAD{33001, 0, 8, 7});
    TCMDHEAD h;
    EXPECT_TRUE(readHead(msg, 20, h));
    EXPECT_EQ(h.m_wCmdType, 33001);
    EXPECT_EQ(h.m_nExpandInfo, 7u);
    EXPECT_FALSE(readHead(msg, 19, h));   // claims more than delivered
    EXPECT_FALSE(readHead(msg, 11, h));
    EXPECT_FALSE(readHead(nullptr, 20, h));
}

// A long name must not end in half a character in either text form.
TEST(FixedField, TextCutAtCharacterBoundary)
{
    const QString name = QStringLiteral("浦发银行");   // 12 bytes UTF-8, 8 bytes GBK
    struct Case { bool utf8; size_t field; QByteArray expected; };
    // Whole text fits at 13 bytes in UTF-8 (12 plus terminator) and at 9 bytes in GBK (8 plus
    // terminator).
    const Case cases[] = {
        {true, 8, QStringLiteral("浦发").toUtf8()},      // 7 bytes room: two characters (6 bytes)
        {true, 13, name.toUtf8()},
        {false, 6, toAnsi(QStringLiteral("浦发"))},      // 5 bytes room: two characters (4 bytes)
        {false, 9, toAnsi(name)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QByteArray buf(int(c.field), '\x55');
        ByteWriter w(reinterpret_cast<uint8_t*>(buf.data()), c.field);
        if (c.utf8) w.fixedUtf8(name, c.field); else w.fixedAnsi(name, c.field);
        ASSERT_TRUE(w.ok());
        // The writer always advances over the full field, whatever length of text was kept.
        EXPECT_EQ(w.pos(), c.field);
        ByteReader r(buf);
        EXPECT_EQ(r.fixed(c.field), c.expected);
    }
}
