// Records carried inside bodies, decoded into native form and encoded back.
// Prices stay scaled Cardinals (the precision belongs to the security);
// packed quantities are unpacked to 64-bit values.
#pragma once

#include "protocol/WireCodec.h"

#include <array>

namespace wire {

constexpr size_t kDynaRecordSize = 131;
constexpr size_t kCodeRecordSize = 117;
constexpr size_t kMinRecordSize = 16;
constexpr size_t kKLineRecordSize = 36;
constexpr size_t kTickRecordSize = 16;
constexpr size_t kMineRecordSize = 292;
constexpr size_t kWatchMemberSize = 48;
constexpr int kBookLevels = 5;

}  // namespace wire

// Real-time quote of one security. The 80 bytes at offset 42 hold the order
// book for a security and the market breadth for an index.
struct TDYNA_RECORD {
    uint32_t m_time = 0;
    uint32_t m_open = 0;
    uint32_t m_high = 0;
    uint32_t m_low = 0;
    uint32_t m_new = 0;            // latest; 0 = no trade yet
    int64_t m_volume = 0;
    int64_t m_amount = 0;
    int64_t m_innerVolume = 0;     // sell-side volume
    int64_t m_lastVolume = 0;      // volume of the latest trade
    uint16_t m_volRatio = 0;       // × 100
    int16_t m_bidAskRatio = 0;     // × 100
    int16_t m_riseSpeed = 0;       // × 100
    // Security layout.
    std::array<uint32_t, 5> m_bidPrice{};
    std::array<uint32_t, 5> m_bidVolume{};
    std::array<uint32_t, 5> m_askPrice{};
    std::array<uint32_t, 5> m_askVolume{};
    // Index layout.
    std::array<uint16_t, 4> m_riseCount{};
    std::array<uint16_t, 4> m_fallCount{};
    std::array<uint16_t, 4> m_flatCount{};
    std::array<int64_t, 4> m_totalAmount{};
    int32_t m_marketPE = 0;        // × 100
    int32_t m_marketPB = 0;        // × 100
    uint32_t m_indexValue = 0;     // × 100
    int64_t m_floatValue = 0;      // in units of 10000
    int64_t m_totalValue = 0;      // in units of 10000
    int8_t m_redGreen = 0;
    uint32_t m_openInterest = 0;
    uint32_t m_settlement = 0;
};

// One code-table entry; its position in the table is the security's id.
struct TCODE_RECORD {
    QByteArray m_code;             // without prefix, at most 31 characters
    QByteArray m_name;             // UTF-8
    QByteArray m_pinyin;           // initials, at most 15 characters
    uint8_t m_type = 0;            // TCommodityType ordinal
    uint8_t m_prec = 0;
    uint16_t m_volUnit = 0;        // shares per lot
    int64_t m_floatShares = 0;
    int64_t m_totalShares = 0;
    uint32_t m_lastClose = 0;
    uint32_t m_upLimit = 0;
    uint32_t m_downLimit = 0;
    uint8_t m_timeSet = 0;         // trading-time set within the exchange
    uint32_t m_close7 = 0;
    uint32_t m_close30 = 0;
    uint32_t m_close365 = 0;
};

// One minute of an intraday trend. In the companion answer of the two main
// indexes m_price is their average line and the low byte of the volume word
// is a signed up/down value (m_upDown).
struct TMIN_RECORD {
    uint32_t m_price = 0;
    int64_t m_volume = 0;          // cumulative
    int64_t m_amount = 0;          // cumulative
    uint32_t m_openInterest = 0;
    uint32_t m_rawVolume = 0;      // the packed word as received
    int8_t upDown() const { return int8_t(m_rawVolume & 0xFF); }
};

// One bar.
struct TKLINE_RECORD {
    uint32_t m_time = 0;
    uint32_t m_open = 0;
    uint32_t m_high = 0;
    uint32_t m_low = 0;
    uint32_t m_close = 0;
    int64_t m_volume = 0;
    int64_t m_amount = 0;
    uint32_t m_openInterest = 0;
    uint32_t m_settlement = 0;
};

// One trade detail.
struct TTICK_RECORD {
    uint32_t m_time = 0;
    uint32_t m_price = 0;          // low 31 bits of the side word
    int8_t m_side = -1;            // +1 buyer-initiated, -1 seller-initiated
    int64_t m_volume = 0;
    uint32_t m_openInterest = 0;
};

// One information marker.
struct TMINE_RECORD {
    uint32_t m_time = 0;
    uint8_t m_type = 0;            // TMineType
    QString m_id;                  // trimmed
    QString m_title;               // trimmed
};

namespace wire {

// One watch-list member as uploaded and downloaded (34031/34032).
struct WatchMember {
    QString fullCode;          // fixed 32 bytes, ANSI ("SH600000")
    int32_t selDate = 0;       // selection date
    float costPrice = 0;
    int64_t hold = 0;          // holding
};

// Each decoder reads exactly one record at p (the caller has checked that the
// record's size is available); each encoder writes exactly one record.
void decodeDyna(const uint8_t* p, bool isIndex, TDYNA_RECORD& r);
void encodeDyna(uint8_t* p, bool isIndex, const TDYNA_RECORD& r);
void decodeCode(const uint8_t* p, TCODE_RECORD& r);
void encodeCode(uint8_t* p, const TCODE_RECORD& r);
void decodeMin(const uint8_t* p, TMIN_RECORD& r);
void encodeMin(uint8_t* p, const TMIN_RECORD& r);
void decodeKLine(const uint8_t* p, TKLINE_RECORD& r);
void encodeKLine(uint8_t* p, const TKLINE_RECORD& r);
void decodeTick(const uint8_t* p, TTICK_RECORD& r);
void encodeTick(uint8_t* p, const TTICK_RECORD& r);
void decodeMine(const uint8_t* p, TMINE_RECORD& r);
void encodeMine(uint8_t* p, const TMINE_RECORD& r);
void decodeWatchMember(const uint8_t* p, WatchMember& r);
void encodeWatchMember(uint8_t* p, const WatchMember& r);

}  // namespace wire
