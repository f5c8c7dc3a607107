// Record layouts checked against bytes laid out by hand at the documented
// offsets; the bytes the decoders must skip are filled with noise. Packed
// quantities use mantissas that need their exponent, so that the encoder's
// (shortest) form gives back the same bytes.
#include "protocol/WireRecords.h"

#include <gtest/gtest.h>

using namespace wire;

namespace {

// Little-endian stores written here on purpose, not taken from the codec.
void put(QByteArray& b, int off, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i) b[off + i] = char((v >> (8 * i)) & 0xFF);
}
void put8(QByteArray& b, int off, uint8_t v) { put(b, off, v, 1); }
void put16(QByteArray& b, int off, uint16_t v) { put(b, off, v, 2); }
void put32(QByteArray& b, int off, uint32_t v) { put(b, off, v, 4); }

const uint8_t* bytes(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

// The fields shared by both layouts, at offsets 0-41 and 123-130.
QByteArray dynaCommon(char noise)
{
    QByteArray b(131, noise);
    put32(b, 0, 1709256600);      // time
    put32(b, 4, 1001);            // open
    put32(b, 8, 1050);            // high
    put32(b, 12, 990);            // low
    put32(b, 16, 1020);           // latest
    put32(b, 20, 0x44000001);     // volume 0x4000001 × 16
    put32(b, 24, 0xC4000002);     // amount 0x4000002 × 4096
    put32(b, 28, 777);            // inner volume
    put32(b, 32, 35);             // latest trade's volume
    put16(b, 36, 150);            // volume ratio
    put16(b, 38, uint16_t(-250)); // bid/ask ratio
    put16(b, 40, uint16_t(-3));   // rise speed
    put32(b, 123, 4242);          // open interest
    put32(b, 127, 3131);          // settlement
    return b;
}

QByteArray stockDyna(char noise)
{
    QByteArray b = dynaCommon(noise);
    for (int i = 0; i < 5; ++i) {
        put32(b, 42 + 4 * i, 1019 - i);       // bid prices
        put32(b, 62 + 4 * i, 100 + i);        // bid volumes
        put32(b, 82 + 4 * i, 1021 + i);       // ask prices
        put32(b, 102 + 4 * i, 200 + i);       // ask volumes (the last reaches 121)
    }
    return b;
}

QByteArray indexDyna(char noise)
{
    QByteArray b = dynaCommon(noise);
    for (int i = 0; i < 4; ++i) {
        put16(b, 42 + 2 * i, 10 + i);          // rising
        put16(b, 50 + 2 * i, 20 + i);          // falling
        put16(b, 58 + 2 * i, 30 + i);          // unchanged
        put32(b, 66 + 4 * i, 0x84000001u + i); // total amounts, exponent 2
    }
    put32(b, 82, uint32_t(-1234));  // P/E × 100
    put32(b, 86, 345);              // P/B × 100
    put32(b, 90, 301234);           // index value × 100
    put32(b, 94, 0x44000003);       // floating value 0x4000003 × 16
    put32(b, 98, 5);                // total value
    put8(b, 118, uint8_t(-7));      // red/green
    return b;
}

void expectCommon(const TDYNA_RECORD& r)
{
    EXPECT_EQ(r.m_time, 1709256600u);
    EXPECT_EQ(r.m_open, 1001u);
    EXPECT_EQ(r.m_high, 1050u);
    EXPECT_EQ(r.m_low, 990u);
    EXPECT_EQ(r.m_new, 1020u);
    EXPECT_EQ(r.m_volume, int64_t(0x4000001) * 16);
    EXPECT_EQ(r.m_amount, int64_t(0x4000002) * 4096);
    EXPECT_EQ(r.m_innerVolume, 777);
    EXPECT_EQ(r.m_lastVolume, 35);
    EXPECT_EQ(r.m_volRatio, 150);
    EXPECT_EQ(r.m_bidAskRatio, -250);
    EXPECT_EQ(r.m_riseSpeed, -3);
    EXPECT_EQ(r.m_openInterest, 4242u);
    EXPECT_EQ(r.m_settlement, 3131u);
}

void expectNoIndexFields(const TDYNA_RECORD& r)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.m_riseCount[i], 0);
        EXPECT_EQ(r.m_fallCount[i], 0);
        EXPECT_EQ(r.m_flatCount[i], 0);
        EXPECT_EQ(r.m_totalAmount[i], 0);
    }
    EXPECT_EQ(r.m_marketPE, 0);
    EXPECT_EQ(r.m_marketPB, 0);
    EXPECT_EQ(r.m_indexValue, 0u);
    EXPECT_EQ(r.m_floatValue, 0);
    EXPECT_EQ(r.m_totalValue, 0);
    EXPECT_EQ(r.m_redGreen, 0);
}

void expectNoBook(const TDYNA_RECORD& r)
{
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.m_bidPrice[i], 0u);
        EXPECT_EQ(r.m_bidVolume[i], 0u);
        EXPECT_EQ(r.m_askPrice[i], 0u);
        EXPECT_EQ(r.m_askVolume[i], 0u);
    }
}

}  // namespace

TEST(DynaRecord, StockLayoutAtTableOffsets)
{
    const QByteArray b = stockDyna('\xEE');
    TDYNA_RECORD r;
    decodeDyna(bytes(b), false, r);
    expectCommon(r);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.m_bidPrice[i], uint32_t(1019 - i));
        EXPECT_EQ(r.m_bidVolume[i], uint32_t(100 + i));
        EXPECT_EQ(r.m_askPrice[i], uint32_t(1021 + i));
        EXPECT_EQ(r.m_askVolume[i], uint32_t(200 + i));
    }
    expectNoIndexFields(r);
}

TEST(DynaRecord, IndexLayoutAtTableOffsets)
{
    const QByteArray b = indexDyna('\xEE');
    TDYNA_RECORD r;
    decodeDyna(bytes(b), true, r);
    expectCommon(r);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.m_riseCount[i], 10 + i);
        EXPECT_EQ(r.m_fallCount[i], 20 + i);
        EXPECT_EQ(r.m_flatCount[i], 30 + i);
        EXPECT_EQ(r.m_totalAmount[i], int64_t(0x4000001 + i) * 256);
    }
    EXPECT_EQ(r.m_marketPE, -1234);
    EXPECT_EQ(r.m_marketPB, 345);
    EXPECT_EQ(r.m_indexValue, 301234u);
    EXPECT_EQ(r.m_floatValue, int64_t(0x4000003) * 16);
    EXPECT_EQ(r.m_totalValue, 5);
    EXPECT_EQ(r.m_redGreen, -7);
    expectNoBook(r);
}

// One record is reused when a whole snapshot is decoded: a stock after an
// index (and the reverse) must not keep the other layout's values.
TEST(DynaRecord, ReusedRecordKeepsNothingOfTheOtherLayout)
{
    const QByteArray stock = stockDyna('\xEE');
    const QByteArray index = indexDyna('\xEE');
    TDYNA_RECORD r;
    decodeDyna(bytes(index), true, r);
    decodeDyna(bytes(stock), false, r);
    expectNoIndexFields(r);
    decodeDyna(bytes(index), true, r);
    expectNoBook(r);
    EXPECT_EQ(r.m_redGreen, -7);
}

// With the unread bytes zero, encoding the decoded record gives the same bytes.
TEST(DynaRecord, EncodeWritesTheSameOffsets)
{
    for (bool isIndex : {false, true}) {
        SCOPED_TRACE(isIndex);
        const QByteArray b = isIndex ? indexDyna('\0') : stockDyna('\0');
        TDYNA_RECORD r;
        decodeDyna(bytes(b), isIndex, r);
        QByteArray out(131, '\x55');
        encodeDyna(reinterpret_cast<uint8_t*>(out.data()), isIndex, r);
        EXPECT_EQ(out.toHex(), b.toHex());
    }
}

TEST(CodeRecord, FieldsAtTableOffsets)
{
    QByteArray b(117, '\0');
    put8(b, 0, 6);
    b.replace(1, 6, "600000");
    const QByteArray name = QStringLiteral("浦发银行").toUtf8();
    put8(b, 32, uint8_t(name.size()));
    b.replace(33, name.size(), name);
    put8(b, 64, 4);
    b.replace(65, 4, "PFYH");
    put8(b, 80, 3);               // type
    put8(b, 81, 2);               // precision
    put16(b, 82, 100);            // volume unit
    put32(b, 84, 0x44000005);     // floating shares 0x4000005 × 16
    put32(b, 88, 0xC4000003);     // total shares 0x4000003 × 4096
    put32(b, 92, 1011);
    put32(b, 96, 1112);
    put32(b, 100, 910);
    put8(b, 104, 1);
    put32(b, 105, 1007);
    put32(b, 109, 1030);
    put32(b, 113, 1365);

    TCODE_RECORD r;
    decodeCode(bytes(b), r);
    EXPECT_EQ(r.m_code, QByteArray("600000"));
    EXPECT_EQ(QString::fromUtf8(r.m_name), QStringLiteral("浦发银行"));
    EXPECT_EQ(r.m_pinyin, QByteArray("PFYH"));
    EXPECT_EQ(r.m_type, 3);
    EXPECT_EQ(r.m_prec, 2);
    EXPECT_EQ(r.m_volUnit, 100);
    EXPECT_EQ(r.m_floatShares, int64_t(0x4000005) * 16);
    EXPECT_EQ(r.m_totalShares, int64_t(0x4000003) * 4096);
    EXPECT_EQ(r.m_lastClose, 1011u);
    EXPECT_EQ(r.m_upLimit, 1112u);
    EXPECT_EQ(r.m_downLimit, 910u);
    EXPECT_EQ(r.m_timeSet, 1);
    EXPECT_EQ(r.m_close7, 1007u);
    EXPECT_EQ(r.m_close30, 1030u);
    EXPECT_EQ(r.m_close365, 1365u);

    QByteArray out(117, '\x55');
    encodeCode(reinterpret_cast<uint8_t*>(out.data()), r);
    EXPECT_EQ(out.toHex(), b.toHex());
}

// Codes and initials are cut to their fields; a count claiming more than its
// field never reaches into the next field.
TEST(CodeRecord, TextsStayInTheirFields)
{
    TCODE_RECORD r;
    r.m_code = QByteArray(40, 'c');
    r.m_pinyin = QByteArray(20, 'p');
    QByteArray out(117, '\0');
    encodeCode(reinterpret_cast<uint8_t*>(out.data()), r);
    EXPECT_EQ(uint8_t(out[0]), 31);
    EXPECT_EQ(uint8_t(out[64]), 15);

    TCODE_RECORD back;
    decodeCode(bytes(out), back);
    EXPECT_EQ(back.m_code, QByteArray(31, 'c'));
    EXPECT_EQ(back.m_pinyin, QByteArray(15, 'p'));

    QByteArray bad(117, '\0');
    put8(bad, 0, 100);            // claims 100 bytes in a 32-byte field
    bad.replace(1, 3, "abc");
    put8(bad, 32, 2);
    bad.replace(33, 2, "nm");
    decodeCode(bytes(bad), back);
    EXPECT_EQ(back.m_code.size(), 31);
    EXPECT_TRUE(back.m_code.startsWith("abc"));
    EXPECT_EQ(back.m_name, QByteArray("nm"));
}

TEST(MinRecord, FieldsAndCompanionByte)
{
    QByteArray b(16, '\0');
    put32(b, 0, 3050);
    put32(b, 4, 0x400000FE);      // volume 0xFE × 16; low byte -2 in a companion answer
    put32(b, 8, 0xC4000007);
    put32(b, 12, 99);
    TMIN_RECORD r;
    decodeMin(bytes(b), r);
    EXPECT_EQ(r.m_price, 3050u);
    EXPECT_EQ(r.m_volume, 0xFE * 16);
    EXPECT_EQ(r.m_amount, int64_t(0x4000007) * 4096);
    EXPECT_EQ(r.m_openInterest, 99u);
    EXPECT_EQ(r.upDown(), -2);
    QByteArray out(16, '\x55');
    encodeMin(reinterpret_cast<uint8_t*>(out.data()), r);
    EXPECT_EQ(out.toHex(), b.toHex());
}

TEST(KLineRecord, FieldsAtTableOffsets)
{
    QByteArray b(36, '\0');
    const uint32_t v[] = {1709256600, 1000, 1100, 900, 1050, 0x44000002, 0x84000003, 17, 1049};
    for (int i = 0; i < 9; ++i) put32(b, 4 * i, v[i]);
    TKLINE_RECORD r;
    decodeKLine(bytes(b), r);
    EXPECT_EQ(r.m_time, 1709256600u);
    EXPECT_EQ(r.m_open, 1000u);
    EXPECT_EQ(r.m_high, 1100u);
    EXPECT_EQ(r.m_low, 900u);
    EXPECT_EQ(r.m_close, 1050u);
    EXPECT_EQ(r.m_volume, int64_t(0x4000002) * 16);
    EXPECT_EQ(r.m_amount, int64_t(0x4000003) * 256);
    EXPECT_EQ(r.m_openInterest, 17u);
    EXPECT_EQ(r.m_settlement, 1049u);
    QByteArray out(36, '\x55');
    encodeKLine(reinterpret_cast<uint8_t*>(out.data()), r);
    EXPECT_EQ(out.toHex(), b.toHex());
}

TEST(TickRecord, SideIsBit31)
{
    struct Case { uint32_t word; int side; uint32_t price; };
    const Case cases[] = {
        {0x80000000u | 1234, +1, 1234},
        {1234, -1, 1234},
        {0xFFFFFFFFu, +1, 0x7FFFFFFFu},
        {0x7FFFFFFFu, -1, 0x7FFFFFFFu},
        {0x80000000u, +1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        QByteArray b(16, '\0');
        put32(b, 0, 1709256600);
        put32(b, 4, c.word);
        put32(b, 8, 0x44000001);
        put32(b, 12, 5);
        TTICK_RECORD r;
        decodeTick(bytes(b), r);
        EXPECT_EQ(r.m_side, c.side);
        EXPECT_EQ(r.m_price, c.price);
        EXPECT_EQ(r.m_volume, int64_t(0x4000001) * 16);
        EXPECT_EQ(r.m_openInterest, 5u);
        QByteArray out(16, '\x55');
        encodeTick(reinterpret_cast<uint8_t*>(out.data()), r);
        EXPECT_EQ(out.toHex(), b.toHex());
    }
}

TEST(MineRecord, TextsTrimmedOfBlanksAndZeros)
{
    QByteArray b(292, '\0');
    put32(b, 0, 1709256600);
    put8(b, 4, mtNormal);
    b.replace(5, 8, "  id-7  ");
    const QByteArray title = (" " + QStringLiteral("公告：年报") + "\t ").toUtf8();
    b.replace(37, title.size(), title);
    put8(b, 291, ' ');            // last byte of the title field
    TMINE_RECORD r;
    decodeMine(bytes(b), r);
    EXPECT_EQ(r.m_time, 1709256600u);
    EXPECT_EQ(r.m_type, mtNormal);
    EXPECT_EQ(r.m_id, QStringLiteral("id-7"));
    EXPECT_EQ(r.m_title, QStringLiteral("公告：年报"));
}

// A text too long for its field is cut at a character boundary, so that it
// reads back as the longest whole-character prefix.
TEST(MineRecord, LongTextsCutAtCharacterBoundary)
{
    TMINE_RECORD r;
    r.m_time = 1;
    r.m_id = QString(11, QChar(0x4E2D));      // 33 bytes of UTF-8, the field holds 31 + NUL
    r.m_title = QString(100, QChar(0x6587));  // 300 bytes, the field holds 254 + NUL
    QByteArray out(292, '\x55');
    encodeMine(reinterpret_cast<uint8_t*>(out.data()), r);
    EXPECT_EQ(out[5 + 30], '\0');
    TMINE_RECORD back;
    decodeMine(bytes(out), back);
    EXPECT_EQ(back.m_id, QString(10, QChar(0x4E2D)));
    EXPECT_EQ(back.m_title, QString(84, QChar(0x6587)));
}
