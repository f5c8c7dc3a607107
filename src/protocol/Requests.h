// Request builders of the quote protocol. Every request is built in one
// reusable 8192-byte buffer: the header first, the body right behind it, the
// body zero-filled before its fields are written. Each builder names the data
// service operation that sends it.
//
// A builder returns false and leaves the buffer empty (size() == 0) when the
// request would not fit the buffer or cannot be expressed on the wire (a code
// list of more than 255 codes); the refusal is logged. A caller hands the
// buffer to the transport only after a builder returned true.
//
// Contexts: where the context of a request has a single meaning the builder
// composes it from the pieces named in its parameters; where it depends on the
// caller (tags, list indexes, request kinds) the caller passes the composed
// value (wire::makeExpand).
#pragma once

#include "protocol/WireRecords.h"

#include <QList>
#include <QStringList>

#include <array>

namespace wire {

// ---------------------------------------------------------------------------
// The request buffer.
class RequestBuffer {
public:
    static constexpr size_t kCapacity = kRequestBufferSize;
    static constexpr size_t kMaxBody = kCapacity - kHeadSize;

    RequestBuffer();

    // The request as it goes to the transport: header plus m_nLen body bytes.
    const uint8_t* data() const { return m_bytes.data(); }
    size_t size() const { return m_held ? kHeadSize + ld32(m_bytes.data() + 4) : 0; }
    bool isEmpty() const { return !m_held; }
    QByteArrayView view() const
    {
        return QByteArrayView(reinterpret_cast<const char*>(m_bytes.data()), qsizetype(size()));
    }
    TCMDHEAD head() const;

    uint8_t* body() { return m_bytes.data() + kHeadSize; }
    const uint8_t* body() const { return m_bytes.data() + kHeadSize; }

    // Starts a request: writes the header and zero-fills the whole body area.
    // Refuses (logged, buffer left empty) a body that would not fit.
    bool start(uint16_t cmd, uint16_t attr, size_t bodyLen, uint32_t expand);
    // Drops the held request; the buffer then holds nothing to send.
    void clear();

private:
    std::array<uint8_t, kCapacity> m_bytes;
    bool m_held = false;
};

// ---------------------------------------------------------------------------
// Codes and code lists. A code goes on the wire as its market prefix word and
// a counted string with the rest of the code, written as given.
using CodeList = QList<SplitCode>;
SplitCode toWireCode(const QString& fullCode);          // "SH600000" -> SH + "600000"
CodeList toCodeList(const QStringList& fullCodes);
// At most this many codes fit the count byte of a code list.
constexpr int kMaxCodeListCount = 255;

// Constants the server expects in list and trend requests.
constexpr uint16_t kListMarker = 397;        // 33008, 33009 lists, 33027
constexpr uint16_t kPlateListMarker = 384;   // 33019 plate members
constexpr uint8_t kTrendMarker = 7;          // 33005

// ---------------------------------------------------------------------------
// Start-up synchronisation.

// 33001, mAskTypeXML: the classification file, with the CRC held.
bool buildTypeXMLRequest(RequestBuffer& buf, uint16_t heldCrc);
// 33002, mAskMarketInfo: the market base file.
bool buildMarketInfoRequest(RequestBuffer& buf);
// 33003, mAskCodeTable(iExc, bSrvTrigger): one exchange's code table.
bool buildCodeTableRequest(RequestBuffer& buf, uint16_t excIndex, bool srvTrigger, uint16_t prefix,
                           uint32_t heldCrc);
// 33004, mAskMktDynaInfo(AExcPre): snapshot of a whole exchange ("SH", "SZ").
bool buildMarketDynaRequest(RequestBuffer& buf, uint16_t prefix, uint32_t heldCrc);
// 33013, mAskFile(eUtil, strFileName) with context kind eUtil (9, 10, 11; the
// data service sends no other kind); the updater's mAskListFile (context 0)
// and mAskNormalFile (context 0x01000000 + index). The name is ANSI.
bool buildFileRequest(RequestBuffer& buf, uint32_t expand, uint32_t heldCrc, uint32_t heldVersion,
                      const QString& fileName);
// 33018, mAskPlankSubClass: the plates of one plate tab's class.
bool buildPlateSubClassRequest(RequestBuffer& buf, uint16_t tabIndex, uint32_t classSetId);
// 33030, mAskMktStkPlank(iExc): plate membership of every stock of an exchange.
bool buildMarketStockPlateRequest(RequestBuffer& buf, uint16_t excIndex, uint16_t prefix);

// ---------------------------------------------------------------------------
// Quotes of single securities.

// 33005, mAskZSInfo, mAskZSInfo2, mAskSingalZSInfo, mAskHistoryZSInfo: one day
// of an intraday trend. The companion request of the two main indexes sends
// an empty code (the prefix stays).
bool buildTrendRequest(RequestBuffer& buf, uint32_t expand, uint8_t dayIndex, const SplitCode& code,
                       bool companion = false);
// 33006, mAskKLineInfo: bars of one period (period byte 0-7, start -1 = the
// newest bar, count negative = that many bars back).
bool buildKLineRequest(RequestBuffer& buf, uint32_t expand, uint8_t period, uint32_t start,
                       int32_t count, const SplitCode& code);
// 33007, mAskCJMX(ACode, APos, ANum, ARegType): trade details.
bool buildTradeDetailRequest(RequestBuffer& buf, uint32_t expand, uint32_t pos, uint32_t num,
                             const SplitCode& code);
// 33020, mAskStkPlank(comm): the plates a stock belongs to.
bool buildStockPlateRequest(RequestBuffer& buf, uint32_t expand, const SplitCode& code);
// 33022, mAskCommDayStat(ADataType, ACode, ADay): day statistics, ADay days back.
bool buildDayStatRequest(RequestBuffer& buf, uint32_t expand, int32_t day, const SplitCode& code);
// 33031, mAskHistoryMine(ACode): the information-marker history.
bool buildHistoryMarkerRequest(RequestBuffer& buf, uint32_t expand, uint16_t heldCrc,
                               const SplitCode& code);
// 33032, mAskCurMine(ACode): today's information markers. The leading Cardinal
// has no settled meaning and goes out as 0 (the answer carries the date).
bool buildCurrentMarkerRequest(RequestBuffer& buf, uint32_t expand, uint8_t heldToday,
                               const SplitCode& code);
// 33033, mAskCommMulDayStat(ACode, bFromList): day statistics of the previous days.
bool buildMultiDayStatRequest(RequestBuffer& buf, uint32_t expand, const SplitCode& code);

// ---------------------------------------------------------------------------
// Lists.

// 33008, mAskTypeList(...): one page of a security set.
bool buildTypeListRequest(RequestBuffer& buf, uint32_t expand, uint32_t setId, uint16_t firstRow,
                          uint8_t rows, uint8_t sortColumn, bool descending, bool push);
// 33008, mAskTypeUpDownList(...): the up/down ranking of a set.
bool buildTypeUpDownListRequest(RequestBuffer& buf, uint32_t expand, uint32_t typeId, uint8_t rows,
                                uint8_t sortColumn, bool descending, bool push);
// 33019, mAskPlankMemberList(...): one page of a plate's members.
bool buildPlateMemberListRequest(RequestBuffer& buf, uint32_t expand, uint32_t parentSetId,
                                 uint16_t firstRow, uint8_t rows, uint8_t sortColumn, bool descending,
                                 uint16_t platePos, bool push);
// 33019, mAskPlankZDFB(iTypeIdx, iParentIdx): rising/falling members of a plate.
bool buildPlateUpDownRequest(RequestBuffer& buf, uint16_t typeIndex, uint32_t parentSetId,
                             uint8_t fifthFieldId, uint16_t platePos);
// 33027, mAskCommTypeList(...): one page of the set a security belongs to.
// setId 0xFFFFFFFF when there is no type, platePos 0xFFFF when there is no plate.
bool buildCommTypeListRequest(RequestBuffer& buf, uint32_t expand, uint32_t setId, uint8_t rows,
                              uint8_t sortColumn, bool descending, uint16_t platePos,
                              const SplitCode& code, bool push);
constexpr uint32_t kNoSetId = 0xFFFFFFFFu;
constexpr uint16_t kNoPlatePos = 0xFFFF;

// 33009: quotes of a code list (the answer names each entry by its position
// in the list).
// mAskDynaInfo(ACode): one security.
bool buildDynaInfoRequest(RequestBuffer& buf, uint32_t expand, const SplitCode& code);
// mAskDynaInfo(AType, ACodeList, bPush), mAskDynaInfo(AType, ACode, bPush).
bool buildDynaListRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes, bool push);
// mAskZhiShuListInfo(AType, ACodeList).
bool buildIndexListRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes);
// mAskZXList(iZXIndex, bPush): the members of a watch-list group.
bool buildWatchListQuoteRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes, bool push);
// mAskCommList(CommList, eUtilType).
bool buildCommonListRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes);
// mAskPrimeIndex: the prime indexes.
bool buildPrimeIndexRequest(RequestBuffer& buf, const CodeList& codes);
// mAskStkPlankList(comm): the plates a stock belongs to.
bool buildStockPlateQuoteRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes);
// mAskPreAlertList: every code with a price alert.
bool buildPreAlertQuoteRequest(RequestBuffer& buf, const CodeList& codes);
// mAskMockList(StringList): the codes of simulated trading.
bool buildMockQuoteRequest(RequestBuffer& buf, const CodeList& codes);

// 33010, mAskCancelPush(CancelTypes): stop the pushes of these command codes.
bool buildCancelPushRequest(RequestBuffer& buf, const QList<uint16_t>& commands);
// 33024, mAskMktCurStat(AExcPre): day statistics of a whole exchange.
bool buildMarketDayStatRequest(RequestBuffer& buf, uint16_t prefix, uint32_t heldCrc);
// 33028, mAskShortNotice(APos, ANum): short notices (subscribed).
bool buildShortNoticeRequest(RequestBuffer& buf, uint32_t pos, uint16_t num);
// 33029, mAskMktIndexOfUp(m_wMarket, miExc, m_nDesc): the 15 securities that
// move an exchange's index most.
bool buildIndexOfUpRequest(RequestBuffer& buf, uint16_t market, uint32_t excIndex, uint8_t desc);

// ---------------------------------------------------------------------------
// Accounts and notices. Password fields carry the digest (passwordDigest),
// never the password.

// 34001, mAskNotice: the next pop-up notice.
bool buildNoticeRequest(RequestBuffer& buf, uint32_t clientAddress, uint32_t lastNoticeId);
// 34011, mAskAccUsed(byType, strKey): is this account name / mobile / e-mail taken.
bool buildAccountUsedRequest(RequestBuffer& buf, uint8_t type, const QString& key);
// 34012, mAskRegister(...).
struct RegisterForm {
    uint32_t clientAddress = 0;
    QString userName;          // UTF-8
    QString passwordDigest;    // ANSI
    QString mobile;            // ANSI
    QString email;             // ANSI
    QString nickName;          // ANSI
    uint8_t sex = 0;
    uint32_t birth = 0;
    uint32_t refer = 0;
};
bool buildRegisterRequest(RequestBuffer& buf, const RegisterForm& form);
// 34013, mAskLogin(strUserName, strUserPwd).
bool buildLoginRequest(RequestBuffer& buf, uint32_t clientAddress, const QString& userName,
                       const QString& passwordDigest, uint16_t clientVersion);
// 34017, mAskGetCode(byType, strKey): send a verification code.
bool buildVerifyCodeRequest(RequestBuffer& buf, uint8_t type, const QString& key);
// 34020, mAskResetPassByKey(byType, strKey, strNewPass, cCode).
bool buildResetPasswordRequest(RequestBuffer& buf, uint8_t type, const QString& key,
                               uint32_t verifyCode, const QString& newPasswordDigest);

// ---------------------------------------------------------------------------
// Watch-list and catalog groups (34031 upload, 34032 download, 34033 delete).
struct GroupRequest {
    QString userName;          // UTF-8
    QString passwordDigest;    // ANSI
    uint8_t group = 0;         // server group number
    int64_t version = 0;       // as held, 0 when unknown
    QString groupName;         // UTF-8, sent by uploads only
};
constexpr int kMaxUploadMembers = 42;
constexpr size_t kGroupHeadSize = 110;
constexpr size_t kGroupShortSize = 79;
constexpr size_t kMaxCatalogText = RequestBuffer::kMaxBody - kGroupHeadSize;

// 34031, mAskUploadZX(byGroup): the first 42 members; *cut tells whether
// members beyond the 42nd were left out (the caller shows its hint).
bool buildUploadWatchListRequest(RequestBuffer& buf, const GroupRequest& group,
                                 const QList<WatchMember>& members, bool* cut = nullptr);
// 34031, mAskUploadCtlg(byGroup): the group's order text (ANSI, no terminator).
bool buildUploadCatalogRequest(RequestBuffer& buf, const GroupRequest& group, const QString& orderText);
// 34032, mAskDownloadZX(byGroup).
bool buildDownloadWatchListRequest(RequestBuffer& buf, const GroupRequest& group);
// 34032, mAskDownloadCtlg(byGroup): list-style when it is one of the eleven
// requests for all groups, plain for a single group.
bool buildDownloadCatalogRequest(RequestBuffer& buf, const GroupRequest& group, bool allGroups);
// 34033, mAskDeleteCtlg(byGroup).
bool buildDeleteCatalogRequest(RequestBuffer& buf, const GroupRequest& group);

// ---------------------------------------------------------------------------
// Simulated trading; the context is the caller's AskID.

// 39001, mAskTradeLogin(strUserName, strUserPwd): laid out as the login.
bool buildMockLoginRequest(RequestBuffer& buf, uint32_t clientAddress, const QString& userName,
                           const QString& passwordDigest, uint16_t clientVersion);
// 39002, mAskTradeJoin(AskID, sid, initAmount).
bool buildMockJoinRequest(RequestBuffer& buf, uint32_t askId, int64_t sid, int64_t initAmount);
// 39003, mAskTradeSubmit(AskID, sid, strFullCode, TradeType, orderPrice, orderQty).
bool buildMockSubmitRequest(RequestBuffer& buf, uint32_t askId, int64_t sid, uint8_t tradeType,
                            const QString& fullCode, uint32_t orderPrice, uint32_t orderQty);
// 39004, mAskTradeCancel(AskID, sid, tradeNo).
bool buildMockCancelRequest(RequestBuffer& buf, uint32_t askId, int64_t sid, int64_t tradeNo);
// 39005, mAskTradeQuery(AskID, sid, iType, st, et, lastID).
bool buildMockQueryRequest(RequestBuffer& buf, uint32_t askId, int64_t sid, uint8_t type,
                           uint32_t startTime, uint32_t endTime, int64_t lastId);

}  // namespace wire
