/*
 * Builds each request in a fixed-size buffer: a head holding the command, attribute, body length
 * and expand value, followed by a body of exactly that length. Each builder first computes the
 * body length from its fields and opens the buffer through Body, which writes the head and zeroes
 * the body. It then writes the fields through a ByteWriter and calls done(), which keeps the
 * request only if the writer ended exactly at the declared length. Every refusal clears the buffer
 * and logs the reason, so head() then returns a default head. Security codes travel as a 2-byte
 * prefix followed by counted text.
 */
#include "protocol/Requests.h"

#include <QDebug>

namespace wire {

// ---------------------------------------------------------------------------
// RequestBuffer

RequestBuffer::RequestBuffer()
{
    // The buffer starts all zero, so head bytes read before any request are zero.
    m_bytes.fill(0);
}

TCMDHEAD RequestBuffer::head() const
{
    TCMDHEAD h;
    // Without a held request this returns a default TCMDHEAD rather than bytes left over from a
    // refused or cleared request.
    if (!m_held) return h;
    // The head fields sit at offsets 0 (command), 2 (attribute), 4 (body length) and 8 (expand).
    h.m_wCmdType = ld16(m_bytes.data());
    h.m_wAttr = ld16(m_bytes.data() + 2);
    h.m_nLen = ld32(m_bytes.data() + 4);
    h.m_nExpandInfo = ld32(m_bytes.data() + 8);
    return h;
}

bool RequestBuffer::start(uint16_t cmd, uint16_t attr, size_t bodyLen, uint32_t expand)
{
    // The length is checked before anything is written, so a held head never claims more body than
    // the buffer has room for.
    if (bodyLen > kMaxBody) {
        clear();
        qCritical().nospace() << "Request " << cmd << " refused: a body of " << bodyLen
                              << " bytes does not fit the " << kCapacity << "-byte request buffer";
        return false;
    }
    TCMDHEAD h;
    h.m_wCmdType = cmd;
    h.m_wAttr = attr;
    h.m_nLen = uint32_t(bodyLen);
    h.m_nExpandInfo = expand;
    writeHead(m_bytes.data(), h);
    // The whole body area is zeroed, so bytes a builder skips are zero and nothing from the
    // previous request survives.
    std::memset(body(), 0, kMaxBody);
    m_held = true;
    return true;
}

void RequestBuffer::clear()
{
    // Only the head bytes and the held flag are reset; the old body stays until the next start
    // zeroes it.
    std::memset(m_bytes.data(), 0, kHeadSize);
    m_held = false;
}

// ---------------------------------------------------------------------------
// Codes

SplitCode toWireCode(const QString& fullCode)
{
    // The code is converted to the local code page first and then split into its prefix and code
    // text.
    return splitFullCode(toAnsi(fullCode));
}

CodeList toCodeList(const QStringList& fullCodes)
{
    CodeList list;
    list.reserve(fullCodes.size());
    for (const QString& c : fullCodes) list.append(toWireCode(c));
    return list;
}

namespace {

constexpr size_t kUserField = 33;
constexpr size_t kDigestField = 33;

size_t codeSize(const SplitCode& c)
{
    // A code on the wire is a 2-byte prefix followed by its counted text, whose size countedSize
    // gives from the text length.
    return 2 + countedSize(size_t(c.code.size()));
}

// Every builder writes exactly the length it started with; anything else is
// a fault in the builder and the request is not sent.
bool finish(RequestBuffer& buf, const ByteWriter& w, size_t len)
{
    // w.ok() turns false when a write ran out of room; the position must also equal the length
    // already written into the head, or the head would misstate the body.
    if (w.ok() && w.pos() == len) return true;
    // The command is read before clear(), because clear() zeroes the head.
    const uint16_t cmd = buf.head().m_wCmdType;
    buf.clear();
    qCritical().nospace() << "Request " << cmd << " refused: its body came out as " << w.pos()
                          << " bytes instead of " << len;
    return false;
}

// Fixed-length body: start the request and hand back a writer over the body.
struct Body {
    RequestBuffer& buf;
    size_t len;
    ByteWriter w;
    bool ok;
    // The members are initialised in declaration order, so the writer exists before start() runs.
    // Capping its span at kMaxBody keeps it inside the buffer even when start() refuses an
    // oversized body.
    Body(RequestBuffer& b, uint16_t cmd, uint16_t attr, size_t bodyLen, uint32_t expand)
        : buf(b), len(bodyLen), w(b.body(), std::min(bodyLen, RequestBuffer::kMaxBody)),
          ok(b.start(cmd, attr, bodyLen, expand)) {}
    // When start() refused, this returns false without a second log line, because start() already
    // logged the refusal.
    bool done() { return ok && finish(buf, w, len); }
};

// A push request carries both the list and push attribute bits; otherwise only the list bit is
// set.
uint16_t listAttr(bool push) { return push ? uint16_t(kAttrList | kAttrPush) : uint16_t(kAttrList); }

// 33009 bodies: a leading Word, then the code list.
bool quoteList(RequestBuffer& buf, uint16_t attr, uint32_t expand, uint16_t lead, const CodeList& codes)
{
    // The count goes out as a single byte after the lead Word, so the list is refused before any
    // byte is written.
    if (codes.size() > kMaxCodeListCount) {
        buf.clear();
        qCritical().nospace() << "Request " << cmdDynaInfo << " refused: a code list of " << codes.size()
                              << " codes exceeds the limit of " << kMaxCodeListCount << " per request";
        return false;
    }
    // The 3 is the 2-byte lead plus the 1-byte count. For example, two codes with 6-character
    // texts give 3 + 2 × (2 + countedSize(6)).
    size_t len = 3;
    for (const SplitCode& c : codes) len += codeSize(c);
    Body b(buf, cmdDynaInfo, attr, len, expand);
    if (!b.ok) return false;
    b.w.u16(lead).u8(uint8_t(codes.size()));
    for (const SplitCode& c : codes) b.w.u16(c.prefix).counted(c.code);
    return b.done();
}

void groupHead(ByteWriter& w, const GroupRequest& g, bool catalog, bool withName)
{
    // The head adds up to 77 bytes: 1 zero byte, 33 for the user, 33 for the digest, 1 catalog
    // flag, 1 group and 8 for the version. Upload appends a 33-byte name after it; the other
    // requests pad up to kGroupShortSize.
    w.u8(0)
        .fixedUtf8(g.userName, kUserField)
        .fixedAnsi(g.passwordDigest, kDigestField)
        .u8(catalog ? 1 : 0)
        .u8(g.group)
        .i64(g.version);
    // Download and delete send 79 bytes: the name field's first two bytes
    // stay zero.
    if (withName) w.fixedUtf8(g.groupName, 33);
    else w.zeros(kGroupShortSize - 77);
}

// A catalog request tells its group apart by this expand value; watch-list requests pass the bare
// group number instead.
uint32_t catalogExpand(uint8_t group) { return kCatalogExpandBase + group; }

bool loginBody(RequestBuffer& buf, uint16_t cmd, uint16_t attr, uint32_t clientAddress,
               const QString& userName, const QString& digest, uint16_t clientVersion)
{
    // The 78 bytes are 4 for the address, 1 zero, 33 for the user, 33 for the digest, 1 flag, 2
    // for the version and 4 zero bytes.
    Body b(buf, cmd, attr, 78, 0);
    if (!b.ok) return false;
    b.w.u32(clientAddress)
        .u8(0)
        .fixedUtf8(userName, kUserField)
        .fixedAnsi(digest, kDigestField)
        .u8(1)
        .u16(clientVersion)
        .zeros(4);
    return b.done();
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up synchronisation

bool buildTypeXMLRequest(RequestBuffer& buf, uint16_t heldCrc)
{
    // The 3 bytes are a zero byte followed by the 2-byte CRC held by the caller.
    Body b(buf, cmdTypeXML, kAttrNone, 3, 0);
    if (!b.ok) return false;
    b.w.u8(0).u16(heldCrc);
    return b.done();
}

bool buildMarketInfoRequest(RequestBuffer& buf)
{
    Body b(buf, cmdMarketInfo, kAttrNone, 2, makeExpand(utMarketBase));
    if (!b.ok) return false;
    b.w.u16(0);
    return b.done();
}

bool buildCodeTableRequest(RequestBuffer& buf, uint16_t excIndex, bool srvTrigger, uint16_t prefix,
                           uint32_t heldCrc)
{
    // The trigger flag goes into makeExpand and the exchange index is ORed into the result. The 12
    // bytes are prefix, zero Word, CRC and zero Dword.
    const uint32_t expand = makeExpand(utCodeTable, srvTrigger ? 1 : 0) | excIndex;
    Body b(buf, cmdCodeTable, kAttrNone, 12, expand);
    if (!b.ok) return false;
    b.w.u16(prefix).u16(0).u32(heldCrc).u32(0);
    return b.done();
}

bool buildMarketDynaRequest(RequestBuffer& buf, uint16_t prefix, uint32_t heldCrc)
{
    // The market prefix serves both as the expand value and as the first body field.
    Body b(buf, cmdMktDynaInfo, kAttrNone, 6, prefix);
    if (!b.ok) return false;
    b.w.u16(prefix).u32(heldCrc);
    return b.done();
}

bool buildFileRequest(RequestBuffer& buf, uint32_t expand, uint32_t heldCrc, uint32_t heldVersion,
                      const QString& fileName)
{
    const QByteArray name = toAnsi(fileName);
    // The 8 bytes are the held CRC and version, followed by the counted file name in the local
    // code page.
    Body b(buf, cmdFile, kAttrNone, 8 + countedSize(size_t(name.size())), expand);
    if (!b.ok) return false;
    b.w.u32(heldCrc).u32(heldVersion).counted(name);
    return b.done();
}

bool buildPlateSubClassRequest(RequestBuffer& buf, uint16_t tabIndex, uint32_t classSetId)
{
    // The 6 bytes are a zero Word and the class set id.
    Body b(buf, cmdPlankSubClass, kAttrNone, 6, makeExpand(utPlankSubClass) | tabIndex);
    if (!b.ok) return false;
    b.w.u16(0).u32(classSetId);
    return b.done();
}

bool buildMarketStockPlateRequest(RequestBuffer& buf, uint16_t excIndex, uint16_t prefix)
{
    Body b(buf, cmdMktStkPlank, kAttrNone, 2, makeExpand(utStkPlank) | excIndex);
    if (!b.ok) return false;
    b.w.u16(prefix);
    return b.done();
}

// ---------------------------------------------------------------------------
// Single securities

bool buildTrendRequest(RequestBuffer& buf, uint32_t expand, uint8_t dayIndex, const SplitCode& code,
                       bool companion)
{
    // A companion request sends empty code text, so only the prefix goes out and the body shrinks
    // to 6 + countedSize(0).
    const QByteArrayView text = companion ? QByteArrayView() : QByteArrayView(code.code);
    Body b(buf, cmdTrend, kAttrNone, 6 + countedSize(size_t(text.size())), expand);
    if (!b.ok) return false;
    // The fixed part is 6 bytes: a zero Word, the day index, the trend marker and the prefix.
    b.w.u16(0).u8(dayIndex).u8(kTrendMarker).u16(code.prefix).counted(text);
    return b.done();
}

bool buildKLineRequest(RequestBuffer& buf, uint32_t expand, uint8_t period, uint32_t start,
                       int32_t count, const SplitCode& code)
{
    // The fixed part is 11 bytes: the period, the 4-byte start, the 4-byte count and the prefix.
    Body b(buf, cmdKLine, kAttrNone, 11 + countedSize(size_t(code.code.size())), expand);
    if (!b.ok) return false;
    b.w.u8(period).u32(start).i32(count).u16(code.prefix).counted(code.code);
    return b.done();
}

bool buildTradeDetailRequest(RequestBuffer& buf, uint32_t expand, uint32_t pos, uint32_t num,
                             const SplitCode& code)
{
    // The fixed part is 10 bytes: the position, the number and the prefix.
    Body b(buf, cmdCJMX, kAttrNone, 10 + countedSize(size_t(code.code.size())), expand);
    if (!b.ok) return false;
    b.w.u32(pos).u32(num).u16(code.prefix).counted(code.code);
    return b.done();
}

bool buildStockPlateRequest(RequestBuffer& buf, uint32_t expand, const SplitCode& code)
{
    Body b(buf, cmdStkPlank, kAttrNone, 2 + countedSize(size_t(code.code.size())), expand);
    if (!b.ok) return false;
    b.w.u16(code.prefix).counted(code.code);
    return b.done();
}

bool buildDayStatRequest(RequestBuffer& buf, uint32_t expand, int32_t day, const SplitCode& code)
{
    // The body carries the negated number of days back; a day in the future
    // means nothing and the most negative one has no negation.
    if (day < 0) {
        buf.clear();
        qCritical().nospace() << "Request " << cmdCommDayStat << " refused: day " << day << " is not a past day";
        return false;
    }
    // The fixed part is 8 bytes: the 0xFFFF Word, the negated day and the prefix. Day 3 is written
    // as -3, and day 0 as 0.
    Body b(buf, cmdCommDayStat, kAttrNone, 8 + countedSize(size_t(code.code.size())), expand);
    if (!b.ok) return false;
    b.w.u16(0xFFFF).i32(-day).u16(code.prefix).counted(code.code);
    return b.done();
}

bool buildHistoryMarkerRequest(RequestBuffer& buf, uint32_t expand, uint16_t heldCrc,
                               const SplitCode& code)
{
    // The fixed part is 4 bytes: the held 2-byte CRC and the prefix.
    Body b(buf, cmdHistoryMine, kAttrNone, 4 + countedSize(size_t(code.code.size())), expand);
    if (!b.ok) return false;
    b.w.u16(heldCrc).u16(code.prefix).counted(code.code);
    return b.done();
}

bool buildCurrentMarkerRequest(RequestBuffer& buf, uint32_t expand, uint8_t heldToday,
                               const SplitCode& code)
{
    // The fixed part is 7 bytes: a zero Dword, the held-today byte and the prefix.
    Body b(buf, cmdCurMine, kAttrNone, 7 + countedSize(size_t(code.code.size())), expand);
    if (!b.ok) return false;
    b.w.u32(0).u8(heldToday).u16(code.prefix).counted(code.code);
    return b.done();
}

bool buildMultiDayStatRequest(RequestBuffer& buf, uint32_t expand, const SplitCode& code)
{
    Body b(buf, cmdCommMulDayStat, kAttrNone, 2 + countedSize(size_t(code.code.size())), expand);
    if (!b.ok) return false;
    b.w.u16(code.prefix).counted(code.code);
    return b.done();
}

// ---------------------------------------------------------------------------
// Lists

bool buildTypeListRequest(RequestBuffer& buf, uint32_t expand, uint32_t setId, uint16_t firstRow,
                          uint8_t rows, uint8_t sortColumn, bool descending, bool push)
{
    // The 11 bytes are set id, first row, list marker, rows, sort column and direction.
    Body b(buf, cmdTypeList, listAttr(push), 11, expand);
    if (!b.ok) return false;
    b.w.u32(setId).u16(firstRow).u16(kListMarker).u8(rows).u8(sortColumn).u8(descending ? 1 : 0);
    return b.done();
}

bool buildTypeUpDownListRequest(RequestBuffer& buf, uint32_t expand, uint32_t typeId, uint8_t rows,
                                uint8_t sortColumn, bool descending, bool push)
{
    // This has the same 11-byte layout as the type list, with the first row and the marker both
    // sent as zero.
    Body b(buf, cmdTypeList, listAttr(push), 11, expand);
    if (!b.ok) return false;
    b.w.u32(typeId).u16(0).u16(0).u8(rows).u8(sortColumn).u8(descending ? 1 : 0);
    return b.done();
}

bool buildPlateMemberListRequest(RequestBuffer& buf, uint32_t expand, uint32_t parentSetId,
                                 uint16_t firstRow, uint8_t rows, uint8_t sortColumn, bool descending,
                                 uint16_t platePos, bool push)
{
    // The 13 bytes are the type list's 11 plus the 2-byte plate position, with the plate marker in
    // place of the list marker.
    Body b(buf, cmdPlankMemberList, listAttr(push), 13, expand);
    if (!b.ok) return false;
    b.w.u32(parentSetId)
        .u16(firstRow)
        .u16(kPlateListMarker)
        .u8(rows)
        .u8(sortColumn)
        .u8(descending ? 1 : 0)
        .u16(platePos);
    return b.done();
}

bool buildPlateUpDownRequest(RequestBuffer& buf, uint16_t typeIndex, uint32_t parentSetId,
                             uint8_t fifthFieldId, uint16_t platePos)
{
    Body b(buf, cmdPlankMemberList, kAttrList, 13, makeExpand(utZDFB) | typeIndex);
    if (!b.ok) return false;
    // A distribution request asks for one row, sorted by the given field and descending, starting
    // from row zero.
    b.w.u32(parentSetId).u16(0).u16(0).u8(1).u8(fifthFieldId).u8(1).u16(platePos);
    return b.done();
}

bool buildCommTypeListRequest(RequestBuffer& buf, uint32_t expand, uint32_t setId, uint8_t rows,
                              uint8_t sortColumn, bool descending, uint16_t platePos,
                              const SplitCode& code, bool push)
{
    // The fixed part is 15 bytes: the 11 list bytes, the plate position and the prefix, with the
    // first row fixed at 6.
    Body b(buf, cmdCommTypeList, listAttr(push), 15 + countedSize(size_t(code.code.size())), expand);
    if (!b.ok) return false;
    b.w.u32(setId)
        .u16(6)
        .u16(kListMarker)
        .u8(rows)
        .u8(sortColumn)
        .u8(descending ? 1 : 0)
        .u16(platePos)
        .u16(code.prefix)
        .counted(code.code);
    return b.done();
}

bool buildDynaInfoRequest(RequestBuffer& buf, uint32_t expand, const SplitCode& code)
{
    // A single code is sent as a one-code list with a zero lead and no attribute.
    return quoteList(buf, kAttrNone, expand, 0, CodeList{code});
}

bool buildDynaListRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes, bool push)
{
    return quoteList(buf, push ? kAttrPush : kAttrNone, expand, 0, codes);
}

bool buildIndexListRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes)
{
    return quoteList(buf, kAttrNone, expand, 0, codes);
}

bool buildWatchListQuoteRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes, bool push)
{
    // Watch-list quotes put the list marker in the lead Word where the other quote requests send
    // 0.
    return quoteList(buf, listAttr(push), expand, kListMarker, codes);
}

bool buildCommonListRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes)
{
    // A common-list request always asks for pushes, with both the list and push bits set.
    return quoteList(buf, listAttr(true), expand, kListMarker, codes);
}

bool buildPrimeIndexRequest(RequestBuffer& buf, const CodeList& codes)
{
    return quoteList(buf, kAttrList, makeExpand(utPrimeIndex), 0, codes);
}

bool buildStockPlateQuoteRequest(RequestBuffer& buf, uint32_t expand, const CodeList& codes)
{
    return quoteList(buf, kAttrNone, expand, 0, codes);
}

bool buildPreAlertQuoteRequest(RequestBuffer& buf, const CodeList& codes)
{
    return quoteList(buf, kAttrNone, makeExpand(utPreAlert), 0, codes);
}

bool buildMockQuoteRequest(RequestBuffer& buf, const CodeList& codes)
{
    return quoteList(buf, kAttrNone, makeExpand(utMockTrade), 0, codes);
}

bool buildCancelPushRequest(RequestBuffer& buf, const QList<uint16_t>& commands)
{
    // Each command takes two bytes, so an empty list gives an empty body.
    Body b(buf, cmdCancelPush, kAttrCancelPush, 2 * size_t(commands.size()), 0);
    if (!b.ok) return false;
    for (uint16_t c : commands) b.w.u16(c);
    return b.done();
}

bool buildMarketDayStatRequest(RequestBuffer& buf, uint16_t prefix, uint32_t heldCrc)
{
    Body b(buf, cmdMktCurStat, kAttrNone, 6, prefix);
    if (!b.ok) return false;
    b.w.u16(prefix).u32(heldCrc);
    return b.done();
}

bool buildShortNoticeRequest(RequestBuffer& buf, uint32_t pos, uint16_t num)
{
    Body b(buf, cmdShortNotice, kAttrPush, 6, 0);
    if (!b.ok) return false;
    b.w.u32(pos).u16(num);
    return b.done();
}

bool buildIndexOfUpRequest(RequestBuffer& buf, uint16_t market, uint32_t excIndex, uint8_t desc)
{
    // The expand value packs the exchange index and the direction, so exchange 2 with desc 1 gives
    // 21. The 6 bytes are market, zero Word, 15 and desc.
    Body b(buf, cmdMktIndexOfUp, kAttrNone, 6, excIndex * 10 + desc);
    if (!b.ok) return false;
    b.w.u16(market).u16(0).u8(15).u8(desc);
    return b.done();
}

// ---------------------------------------------------------------------------
// Accounts and notices

bool buildNoticeRequest(RequestBuffer& buf, uint32_t clientAddress, uint32_t lastNoticeId)
{
    // The 164 bytes are the address, the last notice id and 156 zero bytes.
    Body b(buf, cmdNotice, kAttrNone, 164, 0);
    if (!b.ok) return false;
    b.w.u32(clientAddress).u32(lastNoticeId).zeros(156);
    return b.done();
}

bool buildAccountUsedRequest(RequestBuffer& buf, uint8_t type, const QString& key)
{
    // The 40 bytes are the type and a 39-byte key; the type is also sent as the expand value.
    Body b(buf, cmdAccUsed, kAttrNone, 40, type);
    if (!b.ok) return false;
    b.w.u8(type).fixedUtf8(key, 39);
    return b.done();
}

bool buildRegisterRequest(RequestBuffer& buf, const RegisterForm& f)
{
    // The 164 bytes are 4+1+33+33+12+37+33+1+4+4+2, laid out field by field in the order below.
    Body b(buf, cmdRegister, kAttrAccount, 164, 0);
    if (!b.ok) return false;
    b.w.u32(f.clientAddress)
        .u8(0)
        .fixedUtf8(f.userName, kUserField)
        .fixedAnsi(f.passwordDigest, kDigestField)
        .fixedAnsi(f.mobile, 12)
        .fixedAnsi(f.email, 37)
        .fixedAnsi(f.nickName, 33)
        .u8(f.sex)
        .u32(f.birth)
        .u32(f.refer)
        .zeros(2);
    return b.done();
}

bool buildLoginRequest(RequestBuffer& buf, uint32_t clientAddress, const QString& userName,
                       const QString& passwordDigest, uint16_t clientVersion)
{
    return loginBody(buf, cmdLogin, kAttrAccount, clientAddress, userName, passwordDigest, clientVersion);
}

bool buildVerifyCodeRequest(RequestBuffer& buf, uint8_t type, const QString& key)
{
    Body b(buf, cmdGetCode, kAttrNone, 40, 0);
    if (!b.ok) return false;
    b.w.u8(type).fixedUtf8(key, 39);
    return b.done();
}

bool buildResetPasswordRequest(RequestBuffer& buf, uint8_t type, const QString& key,
                               uint32_t verifyCode, const QString& newPasswordDigest)
{
    // The 77 bytes are the 1-byte type, the 37-byte key, the 4-byte code and the 35-byte digest.
    Body b(buf, cmdResetPass, kAttrNone, 77, 0);
    if (!b.ok) return false;
    b.w.u8(type).fixedUtf8(key, 37).u32(verifyCode).fixedAnsi(newPasswordDigest, 35);
    return b.done();
}

// ---------------------------------------------------------------------------
// Groups

bool buildUploadWatchListRequest(RequestBuffer& buf, const GroupRequest& group,
                                 const QList<WatchMember>& members, bool* cut)
{
    // At most kMaxUploadMembers members are sent; when cut is given, it reports whether any
    // members were dropped.
    const qsizetype n = std::min<qsizetype>(members.size(), kMaxUploadMembers);
    if (cut) *cut = members.size() > n;
    Body b(buf, cmdUploadGroup, kAttrNone, kGroupHeadSize + size_t(n) * kWatchMemberSize, group.group);
    if (!b.ok) return false;
    groupHead(b.w, group, false, true);
    for (qsizetype i = 0; i < n; ++i) {
        // Stopping at the end of the room leaves the position short of the declared length, so
        // done() then refuses the request.
        if (!b.w.room(kWatchMemberSize)) break;
        encodeWatchMember(b.w.data() + b.w.pos(), members[i]);
        // encodeWatchMember writes at the raw position, so the writer is moved past each member by
        // hand.
        b.w.seek(b.w.pos() + kWatchMemberSize);
    }
    return b.done();
}

bool buildUploadCatalogRequest(RequestBuffer& buf, const GroupRequest& group, const QString& orderText)
{
    const QByteArray text = toAnsi(orderText);
    // The text size is checked before start(), so an oversized order text gets its own log message
    // rather than start()'s generic one.
    if (size_t(text.size()) > kMaxCatalogText) {
        buf.clear();
        qCritical().nospace() << "Request " << cmdUploadGroup << " refused: the order text of catalog group "
                              << group.group << " is " << text.size() << " bytes, at most "
                              << kMaxCatalogText << " fit the request buffer";
        return false;
    }
    Body b(buf, cmdUploadGroup, kAttrNone, kGroupHeadSize + size_t(text.size()), catalogExpand(group.group));
    if (!b.ok) return false;
    groupHead(b.w, group, true, true);
    b.w.bytes(text);
    return b.done();
}

bool buildDownloadWatchListRequest(RequestBuffer& buf, const GroupRequest& group)
{
    // A download sends only the short head, and the expand value is the bare group number.
    Body b(buf, cmdDownloadGroup, kAttrList, kGroupShortSize, group.group);
    if (!b.ok) return false;
    groupHead(b.w, group, false, false);
    return b.done();
}

bool buildDownloadCatalogRequest(RequestBuffer& buf, const GroupRequest& group, bool allGroups)
{
    // Asking for all groups adds the list attribute; a single catalog group is requested without
    // it.
    Body b(buf, cmdDownloadGroup, allGroups ? kAttrList : kAttrNone, kGroupShortSize,
           catalogExpand(group.group));
    if (!b.ok) return false;
    groupHead(b.w, group, true, false);
    return b.done();
}

bool buildDeleteCatalogRequest(RequestBuffer& buf, const GroupRequest& group)
{
    Body b(buf, cmdDeleteGroup, kAttrNone, kGroupShortSize, catalogExpand(group.group));
    if (!b.ok) return false;
    groupHead(b.w, group, true, false);
    return b.done();
}

// ---------------------------------------------------------------------------
// Simulated trading

bool buildMockLoginRequest(RequestBuffer& buf, uint32_t clientAddress, const QString& userName,
                           const QString& passwordDigest, uint16_t clientVersion)
{
    // A trade login reuses the 78-byte login body under its own command, without the account
    // attribute.
    return loginBody(buf, cmdTradeLogin, kAttrNone, clientAddress, userName, passwordDigest, clientVersion);
}

bool buildMockJoinRequest(RequestBuffer& buf, uint32_t askId, int64_t sid, int64_t initAmount)
{
    // The 40 bytes are the sid, the initial amount and 24 zero bytes; the ask id is sent as the
    // expand value.
    Body b(buf, cmdTradeJoin, kAttrNone, 40, askId);
    if (!b.ok) return false;
    b.w.i64(sid).i64(initAmount).zeros(24);
    return b.done();
}

bool buildMockSubmitRequest(RequestBuffer& buf, uint32_t askId, int64_t sid, uint8_t tradeType,
                            const QString& fullCode, uint32_t orderPrice, uint32_t orderQty)
{
    // The 47 bytes are the sid, the type, a 12-byte code, the price, the quantity and 18 zero
    // bytes.
    Body b(buf, cmdTradeSubmit, kAttrNone, 47, askId);
    if (!b.ok) return false;
    b.w.i64(sid).u8(tradeType).fixedAnsi(fullCode, 12).u32(orderPrice).u32(orderQty).zeros(18);
    return b.done();
}

bool buildMockCancelRequest(RequestBuffer& buf, uint32_t askId, int64_t sid, int64_t tradeNo)
{
    // The 34 bytes are the sid, the trade number and 18 zero bytes.
    Body b(buf, cmdTradeCancel, kAttrNone, 34, askId);
    if (!b.ok) return false;
    b.w.i64(sid).i64(tradeNo).zeros(18);
    return b.done();
}

bool buildMockQueryRequest(RequestBuffer& buf, uint32_t askId, int64_t sid, uint8_t type,
                           uint32_t startTime, uint32_t endTime, int64_t lastId)
{
    // The 43 bytes are the sid, the type, the start and end times, the last id and 18 zero bytes.
    Body b(buf, cmdTradeQuery, kAttrNone, 43, askId);
    if (!b.ok) return false;
    b.w.i64(sid).u8(type).u32(startTime).u32(endTime).i64(lastId).zeros(18);
    return b.done();
}

}  // namespace wire
