// Wire-level vocabulary of the quote protocol: the message header, command
// codes, attribute flags, data-use kinds and the fixed address blocks.
// All integers on the wire are little-endian and records are packed.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Message header in front of every request and answer.
struct TCMDHEAD {
    uint16_t m_wCmdType = 0;   // command code
    uint16_t m_wAttr = 0;      // attribute flags
    uint32_t m_nLen = 0;       // body length (header not counted)
    uint32_t m_nExpandInfo = 0;// request context, echoed by the server
};
static_assert(sizeof(TCMDHEAD) == 12);

// One security named by exchange prefix and position in its code table.
struct TSEC_ID {
    uint16_t m_wMarket = 0;
    uint16_t m_nId = 0;
};
static_assert(sizeof(TSEC_ID) == 4);

// One server address as handed to and reported by the transport.
struct TSERVADDR {
    char m_szSerIp[32] = {};   // NUL-terminated host text
    uint16_t m_nPort = 0;
};
static_assert(sizeof(TSERVADDR) == 34);

// The address block given to InitNet: proxy fields, then m_nNum addresses
// starting at m_ServAddr and continuing directly behind it.
struct TMULSERVADDR {
    int32_t m_nProxyType = 0;
    uint8_t m_ucTimeOut = 0;       // seconds per connect attempt, 0 = default
    char m_szUserName[64] = {};
    char m_szUserCode[64] = {};
    TSERVADDR m_ProxyAddr;
    int32_t m_nNum = 0;
    TSERVADDR m_ServAddr;          // first of m_nNum addresses
};
static_assert(sizeof(TMULSERVADDR) == 205);
static_assert(offsetof(TMULSERVADDR, m_nNum) == 167);
static_assert(offsetof(TMULSERVADDR, m_ServAddr) == 171);

#pragma pack(pop)

namespace wire {

constexpr size_t kHeadSize = sizeof(TCMDHEAD);
constexpr size_t kRequestBufferSize = 8192;
// Room the terminal reserves for the address block: three addresses.
constexpr size_t kMulServAddrSize = sizeof(TMULSERVADDR) + 2 * sizeof(TSERVADDR);
static_assert(kMulServAddrSize == 273);
// Largest message the transport accepts from a peer. Whole-exchange answers
// (code tables, snapshots, K-line packets) stay far below this.
constexpr uint32_t kMaxMessageBody = 64u * 1024u * 1024u;

// Attribute flags of m_wAttr.
enum : uint16_t {
    kAttrNone = 0,
    kAttrCancelPush = 1,
    kAttrList = 2,
    kAttrPush = 4,
    kAttrMorePackets = 8,   // in K-line and trade-detail answers
    kAttrAccount = 8192,    // login and registration
};

// Command codes.
enum TCmd : uint16_t {
    cmdError = 32770,
    cmdTypeXML = 33001,
    cmdMarketInfo = 33002,
    cmdCodeTable = 33003,
    cmdMktDynaInfo = 33004,
    cmdTrend = 33005,
    cmdKLine = 33006,
    cmdCJMX = 33007,
    cmdTypeList = 33008,
    cmdDynaInfo = 33009,
    cmdCancelPush = 33010,
    cmdReInit = 33011,
    cmdFile = 33013,
    cmdPlankSubClass = 33018,
    cmdPlankMemberList = 33019,
    cmdStkPlank = 33020,
    cmdCommDayStat = 33022,
    cmdMktCurStat = 33024,
    cmdCommTypeList = 33027,
    cmdShortNotice = 33028,
    cmdMktIndexOfUp = 33029,
    cmdMktStkPlank = 33030,
    cmdHistoryMine = 33031,
    cmdCurMine = 33032,
    cmdCommMulDayStat = 33033,
    cmdNotice = 34001,
    cmdAccUsed = 34011,
    cmdRegister = 34012,
    cmdLogin = 34013,
    cmdGetCode = 34017,
    cmdResetPass = 34020,
    cmdUploadGroup = 34031,
    cmdDownloadGroup = 34032,
    cmdDeleteGroup = 34033,
    cmdTradeLogin = 39001,
    cmdTradeJoin = 39002,
    cmdTradeSubmit = 39003,
    cmdTradeCancel = 39004,
    cmdTradeQuery = 39005,
};

}  // namespace wire

// Data-use kinds: the top byte of every request context.
enum TDataUtilType : uint8_t {
    utTypeXML = 0, utMarketBase = 1, utCodeTable = 2, utPrimeIndex = 3,
    utPriceList = 4, utDynaInfo = 5, utTrend = 6, utKLine = 7, utCJMX = 8,
    utFinance = 9, utPower = 10, utRoll = 11, utPlankSubClass = 12,
    utMultiStock = 13, utMultiCycle = 14, utCommClass = 15, utZSList = 16,
    utStkPlank = 17, utIntegrate = 18, utZDFB = 19, utTJXG = 20, utF10 = 21,
    utHistory = 22, utStkFund = 23, utPreAlert = 24, utMockTrade = 25,
    utCompositeSort = 26,
};

// Kind of a trade-detail request.
enum TCJMXReqType : uint8_t { crtNone = 0, crtAuction = 1 };

// Kind of an information marker.
enum TMineType : uint8_t { mtSimple = 0, mtNormal = 1 };

namespace wire {

// Composes a request context from its four bytes (kind in the top byte).
constexpr uint32_t makeExpand(uint8_t kind, uint8_t byte2 = 0, uint8_t byte1 = 0, uint8_t byte0 = 0)
{
    return (uint32_t(kind) << 24) | (uint32_t(byte2) << 16) | (uint32_t(byte1) << 8) | byte0;
}
constexpr uint8_t expandKind(uint32_t e) { return uint8_t(e >> 24); }
constexpr uint8_t expandByte2(uint32_t e) { return uint8_t(e >> 16); }
constexpr uint8_t expandByte1(uint32_t e) { return uint8_t(e >> 8); }
constexpr uint8_t expandByte0(uint32_t e) { return uint8_t(e); }
constexpr uint16_t expandLowWord(uint32_t e) { return uint16_t(e); }

// Catalog group requests carry this base in their context.
constexpr uint32_t kCatalogExpandBase = 100860000;
constexpr bool isCatalogExpand(uint32_t e) { return e / 10000 == 10086; }

}  // namespace wire
