/*
 * Converts each fixed-size record carried in quote bodies between its little-endian byte form and
 * the native structs of WireRecords.h, with one decode and one encode function per record kind.
 * Quote, minute, bar and tick records are read and written with ld/st at fixed offsets. Code
 * entries and watch members go through a ByteReader or ByteWriter bounded to the record's size, as
 * does marker encoding. Packed quantities are unpacked to 64-bit values on decode and repacked on
 * encode, while prices stay scaled integers. Every decoder assumes the caller has already checked
 * that a whole record is present.
 */
#include "protocol/WireRecords.h"

namespace wire {

namespace {

// Offsets inside TDYNA_RECORD.
enum : size_t {
    kDTime = 0, kDOpen = 4, kDHigh = 8, kDLow = 12, kDNew = 16, kDVolume = 20, kDAmount = 24,
    kDInner = 28, kDLastVolume = 32, kDVolRatio = 36, kDBidAsk = 38, kDRiseSpeed = 40,
    // The security layout puts five bid prices, bid volumes, ask prices and ask volumes of 20
    // bytes each at bytes 42 to 121.
    kDBidPrice = 42, kDBidVol = 62, kDAskPrice = 82, kDAskVol = 102,
    // The index layout reuses bytes 42 to 101, plus the red/green byte at 118, for breadth and
    // valuation, so only the caller's isIndex flag decides which reading applies.
    kDRise = 42, kDFall = 50, kDFlat = 58, kDTotalAmount = 66, kDPE = 82, kDPB = 86,
    kDIndexValue = 90, kDFloatValue = 94, kDTotalValue = 98,
    kDRedGreen = 118, kDOpenInterest = 123, kDSettlement = 127,
};

}  // namespace

void decodeDyna(const uint8_t* p, bool isIndex, TDYNA_RECORD& r)
{
    r.m_time = ld32(p + kDTime);
    r.m_open = ld32(p + kDOpen);
    r.m_high = ld32(p + kDHigh);
    r.m_low = ld32(p + kDLow);
    r.m_new = ld32(p + kDNew);
    // A packed word keeps its mantissa in the low 30 bits and a base-16 exponent in the top two:
    // 0x40000005 has mantissa 5 and exponent 1, so it unpacks to 5 << 4 = 80.
    r.m_volume = unpackQty(ld32(p + kDVolume));
    r.m_amount = unpackQty(ld32(p + kDAmount));
    r.m_innerVolume = unpackQty(ld32(p + kDInner));
    r.m_lastVolume = unpackQty(ld32(p + kDLastVolume));
    r.m_volRatio = ld16(p + kDVolRatio);
    r.m_bidAskRatio = int16_t(ld16(p + kDBidAsk));
    r.m_riseSpeed = int16_t(ld16(p + kDRiseSpeed));
    if (isIndex) {
        for (int i = 0; i < 4; ++i) {
            r.m_riseCount[i] = ld16(p + kDRise + 2 * i);
            r.m_fallCount[i] = ld16(p + kDFall + 2 * i);
            r.m_flatCount[i] = ld16(p + kDFlat + 2 * i);
            r.m_totalAmount[i] = unpackQty(ld32(p + kDTotalAmount + 4 * i));
        }
        r.m_marketPE = int32_t(ld32(p + kDPE));
        r.m_marketPB = int32_t(ld32(p + kDPB));
        r.m_indexValue = ld32(p + kDIndexValue);
        r.m_floatValue = unpackQty(ld32(p + kDFloatValue));
        r.m_totalValue = unpackQty(ld32(p + kDTotalValue));
        r.m_redGreen = int8_t(p[kDRedGreen]);
        // A record reused across quotes keeps nothing of another layout.
        r.m_bidPrice = {};
        r.m_bidVolume = {};
        r.m_askPrice = {};
        r.m_askVolume = {};
    } else {
        // The book words are copied raw, which relies on the little-endian host asserted in
        // WireCodec.h; book volumes stay as received and, unlike the other quantities, are not
        // unpacked.
        std::memcpy(r.m_bidPrice.data(), p + kDBidPrice, 20);
        std::memcpy(r.m_bidVolume.data(), p + kDBidVol, 20);
        std::memcpy(r.m_askPrice.data(), p + kDAskPrice, 20);
        std::memcpy(r.m_askVolume.data(), p + kDAskVol, 20);
        r.m_riseCount = {};
        r.m_fallCount = {};
        r.m_flatCount = {};
        r.m_totalAmount = {};
        r.m_marketPE = 0;
        r.m_marketPB = 0;
        r.m_indexValue = 0;
        r.m_floatValue = 0;
        r.m_totalValue = 0;
        r.m_redGreen = 0;
    }
    r.m_openInterest = ld32(p + kDOpenInterest);
    r.m_settlement = ld32(p + kDSettlement);
}

void encodeDyna(uint8_t* p, bool isIndex, const TDYNA_RECORD& r)
{
    // Zeroing first leaves the unused gaps, and the bytes of whichever layout was not chosen, as
    // zeros in the output.
    std::memset(p, 0, kDynaRecordSize);
    st32(p + kDTime, r.m_time);
    st32(p + kDOpen, r.m_open);
    st32(p + kDHigh, r.m_high);
    st32(p + kDLow, r.m_low);
    st32(p + kDNew, r.m_new);
    st32(p + kDVolume, packQty(r.m_volume));
    st32(p + kDAmount, packQty(r.m_amount));
    st32(p + kDInner, packQty(r.m_innerVolume));
    st32(p + kDLastVolume, packQty(r.m_lastVolume));
    st16(p + kDVolRatio, r.m_volRatio);
    st16(p + kDBidAsk, uint16_t(r.m_bidAskRatio));
    st16(p + kDRiseSpeed, uint16_t(r.m_riseSpeed));
    if (isIndex) {
        for (int i = 0; i < 4; ++i) {
            st16(p + kDRise + 2 * i, r.m_riseCount[i]);
            st16(p + kDFall + 2 * i, r.m_fallCount[i]);
            st16(p + kDFlat + 2 * i, r.m_flatCount[i]);
            st32(p + kDTotalAmount + 4 * i, packQty(r.m_totalAmount[i]));
        }
        st32(p + kDPE, uint32_t(r.m_marketPE));
        st32(p + kDPB, uint32_t(r.m_marketPB));
        st32(p + kDIndexValue, r.m_indexValue);
        st32(p + kDFloatValue, packQty(r.m_floatValue));
        st32(p + kDTotalValue, packQty(r.m_totalValue));
        p[kDRedGreen] = uint8_t(r.m_redGreen);
    } else {
        std::memcpy(p + kDBidPrice, r.m_bidPrice.data(), 20);
        std::memcpy(p + kDBidVol, r.m_bidVolume.data(), 20);
        std::memcpy(p + kDAskPrice, r.m_askPrice.data(), 20);
        std::memcpy(p + kDAskVol, r.m_askVolume.data(), 20);
    }
    st32(p + kDOpenInterest, r.m_openInterest);
    st32(p + kDSettlement, r.m_settlement);
}

void decodeCode(const uint8_t* p, TCODE_RECORD& r)
{
    // The reader is bounded to 117 bytes, which the fields below fill exactly (80 bytes of counted
    // fields, then 37 bytes of numbers).
    ByteReader rd(p, kCodeRecordSize);
    r.m_code = rd.countedField(32);
    r.m_name = rd.countedField(32);
    r.m_pinyin = rd.countedField(16);
    r.m_type = rd.u8();
    r.m_prec = rd.u8();
    r.m_volUnit = rd.u16();
    r.m_floatShares = unpackQty(rd.u32());
    r.m_totalShares = unpackQty(rd.u32());
    r.m_lastClose = rd.u32();
    r.m_upLimit = rd.u32();
    r.m_downLimit = rd.u32();
    r.m_timeSet = rd.u8();
    r.m_close7 = rd.u32();
    r.m_close30 = rd.u32();
    r.m_close365 = rd.u32();
}

void encodeCode(uint8_t* p, const TCODE_RECORD& r)
{
    // countedField cuts the code, name and pinyin to 31, 31 and 15 bytes and zero-fills each
    // field, so the chain writes all 117 bytes.
    ByteWriter w(p, kCodeRecordSize);
    w.countedField(r.m_code, 32)
        .countedField(r.m_name, 32)
        .countedField(r.m_pinyin, 16)
        .u8(r.m_type)
        .u8(r.m_prec)
        .u16(r.m_volUnit)
        .u32(packQty(r.m_floatShares))
        .u32(packQty(r.m_totalShares))
        .u32(r.m_lastClose)
        .u32(r.m_upLimit)
        .u32(r.m_downLimit)
        .u8(r.m_timeSet)
        .u32(r.m_close7)
        .u32(r.m_close30)
        .u32(r.m_close365);
}

void decodeMin(const uint8_t* p, TMIN_RECORD& r)
{
    r.m_price = ld32(p);
    // The packed word is kept as received because its low byte is the up/down value read by
    // upDown(), which unpacking would lose.
    r.m_rawVolume = ld32(p + 4);
    r.m_volume = unpackQty(r.m_rawVolume);
    r.m_amount = unpackQty(ld32(p + 8));
    r.m_openInterest = ld32(p + 12);
}

void encodeMin(uint8_t* p, const TMIN_RECORD& r)
{
    st32(p, r.m_price);
    // While m_rawVolume is nonzero it is written back unchanged and m_volume is ignored; only when
    // it is 0 is m_volume packed, so 100 becomes the word 100.
    st32(p + 4, r.m_rawVolume ? r.m_rawVolume : packQty(r.m_volume));
    st32(p + 8, packQty(r.m_amount));
    st32(p + 12, r.m_openInterest);
}

void decodeKLine(const uint8_t* p, TKLINE_RECORD& r)
{
    r.m_time = ld32(p);
    r.m_open = ld32(p + 4);
    r.m_high = ld32(p + 8);
    r.m_low = ld32(p + 12);
    r.m_close = ld32(p + 16);
    r.m_volume = unpackQty(ld32(p + 20));
    r.m_amount = unpackQty(ld32(p + 24));
    r.m_openInterest = ld32(p + 28);
    r.m_settlement = ld32(p + 32);
}

void encodeKLine(uint8_t* p, const TKLINE_RECORD& r)
{
    st32(p, r.m_time);
    st32(p + 4, r.m_open);
    st32(p + 8, r.m_high);
    st32(p + 12, r.m_low);
    st32(p + 16, r.m_close);
    st32(p + 20, packQty(r.m_volume));
    st32(p + 24, packQty(r.m_amount));
    st32(p + 28, r.m_openInterest);
    st32(p + 32, r.m_settlement);
}

void decodeTick(const uint8_t* p, TTICK_RECORD& r)
{
    r.m_time = ld32(p);
    uint32_t sidePrice = ld32(p + 4);
    // The top bit of the second word carries the side, so 0x80000064 decodes to side +1 and price
    // 100, while 0x00000064 decodes to side -1 and price 100.
    r.m_side = (sidePrice & 0x80000000u) ? 1 : -1;
    r.m_price = sidePrice & 0x7FFFFFFFu;
    r.m_volume = unpackQty(ld32(p + 8));
    r.m_openInterest = ld32(p + 12);
}

void encodeTick(uint8_t* p, const TTICK_RECORD& r)
{
    st32(p, r.m_time);
    // Any m_side of zero or below encodes as seller-initiated, and masking drops the price's top
    // bit so the price cannot change the side.
    st32(p + 4, (r.m_price & 0x7FFFFFFFu) | (r.m_side > 0 ? 0x80000000u : 0));
    st32(p + 8, packQty(r.m_volume));
    st32(p + 12, r.m_openInterest);
}

void decodeMine(const uint8_t* p, TMINE_RECORD& r)
{
    r.m_time = ld32(p);
    r.m_type = p[4];
    // The record is 4 + 1 + 32 + 255 = 292 bytes: time, type, then two NUL-padded UTF-8 fields
    // whose padding is removed by the trim.
    r.m_id = fromUtf8Trimmed(QByteArrayView(reinterpret_cast<const char*>(p + 5), 32));
    r.m_title = fromUtf8Trimmed(QByteArrayView(reinterpret_cast<const char*>(p + 37), 255));
}

void encodeMine(uint8_t* p, const TMINE_RECORD& r)
{
    ByteWriter w(p, kMineRecordSize);
    // fixedUtf8 keeps at most 31 and 254 bytes of text, cut at a character boundary, so each field
    // still has room for its terminator.
    w.u32(r.m_time).u8(r.m_type).fixedUtf8(r.m_id, 32).fixedUtf8(r.m_title, 255);
}

void decodeWatchMember(const uint8_t* p, WatchMember& r)
{
    ByteReader rd(p, kWatchMemberSize);
    // The record is 32 + 4 + 4 + 8 = 48 bytes, and its code field is ANSI (GBK) text rather than
    // UTF-8.
    r.fullCode = fromAnsi(rd.fixed(32));
    r.selDate = rd.i32();
    r.costPrice = rd.f32();
    r.hold = rd.i64();
}

void encodeWatchMember(uint8_t* p, const WatchMember& r)
{
    ByteWriter w(p, kWatchMemberSize);
    w.fixedAnsi(r.fullCode, 32).i32(r.selDate).f32(r.costPrice).i64(r.hold);
}

}  // namespace wire
