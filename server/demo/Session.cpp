/*
 * Answers one client connection's quote, account and trading requests. handle looks a command up
 * in a table sorted by code: a body handler writes one answer that handle wraps in a message, a
 * packets handler writes its own messages, and an unknown command or a false result becomes an
 * error message. A pushable request sent with the push attribute also becomes a subscription, and
 * collectPushes re-answers each subscription after the market's generation changes, sending only
 * bodies that differ. Handlers parse with ByteReader and fail when it runs short. Many snapshot
 * answers carry a CRC and add the content only when the client's held CRC differs. Account and
 * trading requests go to AccountStore and PaperTrade, and fail when those are absent.
 */
#include "Session.h"

#include "UpdateRelease.h"

#include "Accounts.h"
#include "Market.h"
#include "PaperTrade.h"
#include "Sorting.h"

#include "model/CommodityTypes.h"
#include "protocol/WireCodec.h"
#include "protocol/WireRecords.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace demo {

using namespace wire;

namespace {

// Little-endian appends.
void put8(QByteArray& b, uint8_t v) { b.append(char(v)); }
// Routing through st16, st32 and st64 makes the byte order independent of the host; put64 sends a
// negative value as its two's-complement bits.
void put16(QByteArray& b, uint16_t v) { char t[2]; st16(reinterpret_cast<uint8_t*>(t), v); b.append(t, 2); }
void put32(QByteArray& b, uint32_t v) { char t[4]; st32(reinterpret_cast<uint8_t*>(t), v); b.append(t, 4); }
void put64(QByteArray& b, int64_t v) { char t[8]; st64(reinterpret_cast<uint8_t*>(t), uint64_t(v)); b.append(t, 8); }
// Appends exactly `field` zeroed bytes and lets a writer bounded to them fill in the text, so the
// answer grows by `field` whatever the text's length and later offsets stay fixed.
void putFixed(QByteArray& b, QByteArrayView text, size_t field)
{
    const qsizetype at = b.size();
    b.append(qsizetype(field), '\0');
    ByteWriter w(reinterpret_cast<uint8_t*>(b.data() + at), field);
    w.fixed(text, field);
}
// Same fixed-width reservation as putFixed, with the text written in the counted form.
void putCountedField(QByteArray& b, QByteArrayView text, size_t field)
{
    const qsizetype at = b.size();
    b.append(qsizetype(field), '\0');
    ByteWriter w(reinterpret_cast<uint8_t*>(b.data() + at), field);
    w.countedField(text, field);
}

// Reserves one dyna record of zeros and encodes in place; the index flag comes from the security.
// `gid` indexes securities() without a bounds check, so callers pass only gids taken from the
// market.
void putDyna(QByteArray& b, const Market& m, int gid)
{
    const qsizetype at = b.size();
    b.append(qsizetype(kDynaRecordSize), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(b.data() + at);
    encodeDyna(p, m.securities()[size_t(gid)].isIndex(), m.dynaRecord(gid));
}

// One list row: the security's exchange prefix, its id, then its dyna record.
void putSecDyna(QByteArray& b, const Market& m, int gid)
{
    const Security& s = m.securities()[size_t(gid)];
    put16(b, exchangePrefix(s.exc));
    put16(b, s.id);
    putDyna(b, m, gid);
}

// Reads a prefix and a counted code. It returns null both when the body ran short and when no
// security matches; the reader's failed state lets callers tell the two apart.
const Security* readCode(const Market& m, ByteReader& r)
{
    const uint16_t prefix = r.u16();
    const QByteArray code = r.counted();
    if (!r.ok()) return nullptr;
    return m.find(prefix, code);
}

// Rows of a list answer: total, first row, the page's securities.
void putPage(QByteArray& b, const Market& m, const std::vector<int>& order, uint16_t first, uint8_t rows)
{
    // The total is capped at 0xFFFF to fit the 16-bit count field; e.g. 45 rows, first 40, rows 20
    // gives start 40 and n 5, and a first row past the end gives n 0.
    const size_t total = std::min<size_t>(order.size(), 0xFFFF);
    const size_t start = std::min<size_t>(first, total);
    const size_t n = std::min<size_t>(rows, total - start);
    for (size_t i = 0; i < n; ++i) putSecDyna(b, m, order[start + i]);
}

// Buy and sell order ratios of a day statistic (per mille, large to small).
void putOrderRatios(QByteArray& b, const TSTKDayStat& st)
{
    // Every buy ratio first, then every sell ratio, each as 16 bits.
    for (uint16_t v : st.mBuyOrderRatios) put16(b, v);
    for (uint16_t v : st.mSellOrderRatios) put16(b, v);
}

void putMarkers(QByteArray& b, const std::vector<TMINE_RECORD>& markers)
{
    // Each marker becomes one fixed-size record encoded in place.
    for (const TMINE_RECORD& mk : markers) {
        const qsizetype at = b.size();
        b.append(qsizetype(kMineRecordSize), '\0');
        encodeMine(reinterpret_cast<uint8_t*>(b.data() + at), mk);
    }
}

// The set id fills the bits from 20 up and plate+1 the low bits, so the whole set (plate -1) has
// low bits 0; e.g. set 3 gives 3145728 for the whole set and 3145728 ^ 6 for plate 5. Any 16-bit
// plate position fits below bit 20, so keys of one set stay distinct.
uint64_t listKey(uint32_t setId, int plate) { return (uint64_t(setId) << 20) ^ uint64_t(plate + 1); }

}  // namespace

// `accounts` may be null, and each account handler then fails; `sortCache` is used without a check
// by the list handlers.
Session::Session(Market& market, AccountStore* accounts, SortCache* sortCache)
    : market_(market), accounts_(accounts), sort_(sortCache)
{
}

// Each entry holds the code, a body handler or a packets handler, and whether the command may be
// pushed. The five trading commands share trade and the three group commands share group, which
// tell them apart by the header's code.
const Session::Command* Session::commandOf(uint16_t code)
{
    // By command code.
    static const Command kCommands[] = {
        {cmdTypeXML, &Session::classification, nullptr, false},
        {cmdMarketInfo, &Session::marketBase, nullptr, false},
        {cmdCodeTable, &Session::codeTable, nullptr, false},
        {cmdMktDynaInfo, &Session::marketQuotes, nullptr, false},
        {cmdTrend, &Session::trend, nullptr, false},
        {cmdKLine, nullptr, &Session::kLine, false},
        {cmdCJMX, nullptr, &Session::tradeDetails, false},
        {cmdTypeList, &Session::typeList, nullptr, true},
        {cmdDynaInfo, &Session::dynaInfo, nullptr, true},
        {cmdFile, &Session::file, nullptr, false},
        {cmdPlankSubClass, &Session::plateClass, nullptr, false},
        {cmdPlankMemberList, &Session::plateMembers, nullptr, true},
        {cmdStkPlank, &Session::stockPlates, nullptr, false},
        {cmdCommDayStat, &Session::dayStat, nullptr, false},
        {cmdMktCurStat, &Session::marketDayStats, nullptr, false},
        {cmdCommTypeList, &Session::commTypeList, nullptr, true},
        {cmdShortNotice, &Session::shortNotices, nullptr, true},
        {cmdMktIndexOfUp, &Session::indexContributors, nullptr, false},
        {cmdMktStkPlank, &Session::marketStockPlates, nullptr, false},
        {cmdHistoryMine, &Session::historyMarkers, nullptr, false},
        {cmdCurMine, &Session::todayMarkers, nullptr, false},
        {cmdCommMulDayStat, &Session::recentDayStats, nullptr, false},
        {cmdNotice, &Session::notice, nullptr, false},
        {cmdAccUsed, &Session::accountUsed, nullptr, false},
        {cmdRegister, &Session::registerUser, nullptr, false},
        {cmdLogin, &Session::login, nullptr, false},
        {cmdGetCode, &Session::verificationCode, nullptr, false},
        {cmdResetPass, &Session::resetPassword, nullptr, false},
        {cmdUploadGroup, &Session::group, nullptr, false},
        {cmdDownloadGroup, &Session::group, nullptr, false},
        {cmdDeleteGroup, &Session::group, nullptr, false},
        {cmdTradeLogin, &Session::trade, nullptr, false},
        {cmdTradeJoin, &Session::trade, nullptr, false},
        {cmdTradeSubmit, &Session::trade, nullptr, false},
        {cmdTradeCancel, &Session::trade, nullptr, false},
        {cmdTradeQuery, &Session::trade, nullptr, false},
    };
    // lower_bound needs the table in ascending code order; an entry placed out of order would not
    // be found.
    const auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), code,
                                     [](const Command& c, uint16_t k) { return c.code < k; });
    // lower_bound returns the first entry not below the code, so the code is compared again to
    // reject a gap.
    return it != std::end(kCommands) && it->code == code ? it : nullptr;
}

// The error body names the failed command; the request's context is echoed so the client can match
// the error to its request.
void Session::error(const TCMDHEAD& head, QList<QByteArray>& out)
{
    QByteArray body;
    put16(body, head.m_wCmdType);
    out.push_back(makeMessage(cmdError, 0, head.m_nExpandInfo, body));
}

// Every request goes through here; each answer message repeats the request's context.
void Session::handle(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out)
{
    const uint16_t cmd = head.m_wCmdType;
    // A cancellation has no answer and is handled before the table lookup.
    if (cmd == cmdCancelPush) return cancel(head, body);
    const Command* c = commandOf(cmd);
    // Packets handlers push their own messages, including their own error message.
    if (c && c->packets) return (this->*c->packets)(head, body, out);
    QByteArray answer;
    // An unknown command and a handler that returns false both produce the same error message.
    if (!c || !(this->*c->body)(head, body, answer)) return error(head, out);
    out.push_back(makeMessage(cmd, 0, head.m_nExpandInfo, answer));
    // The subscription starts from the answer just sent, so the first push comes only after the
    // answer changes.
    if (c->pushable && (head.m_wAttr & kAttrPush)) subscribe(head, body, answer);
}

// Used to re-run a stored request; packets handlers have no body handler and so cannot be re-run
// here.
bool Session::answerBody(const TCMDHEAD& head, QByteArrayView body, QByteArray& answer)
{
    const Command* c = commandOf(head.m_wCmdType);
    return c && c->body && (this->*c->body)(head, body, answer);
}

// Stores the request so collectPushes can repeat it later.
void Session::subscribe(const TCMDHEAD& head, QByteArrayView body, const QByteArray& answer)
{
    // A new subscription of the same command and context replaces the old.
    subs_.erase(std::remove_if(subs_.begin(), subs_.end(), [&](const Sub& s) {
                    return s.head.m_wCmdType == head.m_wCmdType && s.head.m_nExpandInfo == head.m_nExpandInfo;
                }),
                subs_.end());
    // At the limit the oldest subscription is dropped to make room.
    if (int(subs_.size()) >= kMaxSubscriptions) subs_.erase(subs_.begin());
    Sub s;
    s.head = head;
    s.request = body.toByteArray();
    // Recording the current generation keeps collectPushes from re-answering before the market
    // next moves.
    s.generation = market_.generation();
    s.lastBody = answer;
    // Short notices track a position instead of a whole body, so later pushes carry only entries
    // added after this point.
    if (head.m_wCmdType == cmdShortNotice) s.noticePos = market_.shortNotices().size();
    subs_.push_back(std::move(s));
}

// The body is a list of 16-bit command codes; an odd trailing byte is ignored.
void Session::cancel(const TCMDHEAD& head, QByteArrayView body)
{
    ByteReader r(body);
    QList<uint16_t> cmds;
    while (r.remaining() >= 2) cmds.push_back(r.u16());
    const uint32_t context = head.m_nExpandInfo;
    subs_.erase(std::remove_if(subs_.begin(), subs_.end(), [&](const Sub& s) {
                    // Context 0 cancels those commands in every context; any other context cancels
                    // only matching subscriptions.
                    return cmds.contains(s.head.m_wCmdType) && (context == 0 || s.head.m_nExpandInfo == context);
                }),
                subs_.end());
}

// Called by the connection's owner to gather pushes; it appends to `out` and never clears it.
void Session::collectPushes(QList<QByteArray>& out)
{
    for (Sub& s : subs_) {
        // A subscription is re-answered at most once per market generation.
        if (s.generation == market_.generation()) continue;
        s.generation = market_.generation();
        if (s.head.m_wCmdType == cmdShortNotice) {
            const auto& all = market_.shortNotices();
            // A list no longer than the saved position has no new entries (or has restarted), so
            // nothing is sent and the position follows the list.
            if (all.size() <= s.noticePos) {
                s.noticePos = all.size();   // a new day starts the list again
                continue;
            }
            QByteArray body;
            // 0xFFFF asks for every new entry, up to the most that the 16-bit count can hold.
            if (noticesFrom(s.noticePos, 0xFFFF, body)) out.push_back(makeMessage(cmdShortNotice, kAttrPush, s.head.m_nExpandInfo, body));
            s.noticePos = all.size();
            continue;
        }
        QByteArray body;
        // A stored request that no longer answers (e.g. its security is gone) is skipped quietly,
        // not turned into an error.
        if (!answerBody(s.head, s.request, body)) continue;
        // Identical bodies are not resent, so an unmoved quote costs no traffic.
        if (body == s.lastBody) continue;
        s.lastBody = body;
        out.push_back(makeMessage(s.head.m_wCmdType, kAttrPush, s.head.m_nExpandInfo, body));
    }
}

// ---------------------------------------------------------------------------
// Start-up files and snapshots

bool Session::classification(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    // The first byte is not used; `held` is the CRC the client already has.
    ByteReader r(body);
    r.u8();
    const uint16_t held = r.u16();
    if (!r.ok()) return false;
    const GeneratedFile& f = market_.classDict();
    put16(out, uint16_t(f.crc));
    // Only the low 16 bits of the CRC are sent and compared; e.g. a matching held value gets just
    // the two CRC bytes back.
    if (held != uint16_t(f.crc)) out += f.content;
    return true;
}

bool Session::marketBase(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    // Same CRC exchange as classification, without the leading byte.
    const uint16_t held = r.u16();
    if (!r.ok()) return false;
    const GeneratedFile& f = market_.marketBase();
    put16(out, uint16_t(f.crc));
    if (held != uint16_t(f.crc)) out += f.content;
    return true;
}

bool Session::codeTable(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint16_t prefix = r.u16();
    r.u16();
    const uint32_t held = r.u32();
    if (!r.ok()) return false;
    // An unknown exchange prefix fails the request.
    const int exc = exchangeOfPrefix(prefix);
    if (exc < 0) return false;
    const GeneratedFile& f = market_.codeTable(exc);
    put16(out, 0);
    put16(out, uint16_t(market_.exchange(exc).size()));
    put32(out, f.crc);
    // The answer header is 0, the exchange's security count, the CRC and today's date.
    put32(out, yyyymmdd(market_.today()));
    // The stored content goes without its first two bytes.
    if (held != f.crc) out += f.content.mid(2);
    return true;
}

bool Session::marketQuotes(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint16_t prefix = r.u16();
    const uint32_t held = r.u32();
    if (!r.ok()) return false;
    const int exc = exchangeOfPrefix(prefix);
    if (exc < 0) return false;
    QByteArray recs;
    // The records are rebuilt from live quotes on every request and the CRC is taken over them, so
    // an unchanged market answers with the header only.
    recs.reserve(qsizetype(market_.exchange(exc).size() * kDynaRecordSize));
    for (int g : market_.exchange(exc)) putDyna(recs, market_, g);
    const uint32_t crc = Market::crc32(recs);
    put16(out, 0);
    put32(out, crc);
    if (held != crc) out += recs;
    return true;
}

bool Session::file(const TCMDHEAD& head, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint32_t held = r.u32();
    const uint32_t heldVersion = r.u32();
    const QByteArray rawName = r.counted();
    const QString name = QString::fromUtf8(rawName);
    if (!r.ok()) return false;
    // Update files are served only when a release is loaded and the context's top byte marks the
    // updater; otherwise the name is looked up below.
    if (release_ && release_->isLoaded() && (head.m_nExpandInfo & 0xff000000u) == kUpdateFileContext) {
        // The updater: a listed file by its relative path.
        QByteArray content;
        // A path outside the release's list fails the request.
        if (!release_->file(wire::fromAnsi(rawName), content)) return false;
        put32(out, release_->crc());
        put32(out, release_->version());
        out += content;
        return true;
    }
    if (head.m_nExpandInfo == 0 && name == QLatin1String("UFileList.xml")) {
        // The updater's list; without a release nothing is new (CRC and
        // version 0).
        const bool loaded = release_ && release_->isLoaded();
        put32(out, loaded ? release_->crc() : 0);
        put32(out, loaded ? release_->version() : 0);
        // The signed list goes only when the client's CRC differs and its version is older, so a
        // client with a newer version also gets nothing.
        if (loaded && held != release_->crc() && heldVersion < release_->version()) out += release_->signedList();
        return true;
    }
    // Remaining names must match a generated file; anything else fails.
    const GeneratedFile* f = market_.fileByName(name);
    if (!f) return false;
    put32(out, f->crc);
    put32(out, f->version);
    if (held != f->crc) out += f->content;
    return true;
}

bool Session::plateClass(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    r.u16();
    const uint32_t setId = r.u32();
    // The leading 16 bits of the body are not used.
    if (!r.ok()) return false;
    const SetDef* d = market_.setById(setId);
    // Only a set that is a plate class answers; each member then fills two 32-byte counted fields,
    // code and name.
    if (!d || d->plateClass < 0) return false;
    put16(out, 0);
    for (int g : d->members) {
        const Security& s = market_.securities()[size_t(g)];
        putCountedField(out, s.code, 32);
        putCountedField(out, s.name.toUtf8(), 32);
    }
    return true;
}

bool Session::marketStockPlates(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint16_t prefix = r.u16();
    if (!r.ok()) return false;
    const int exc = exchangeOfPrefix(prefix);
    if (exc < 0) return false;
    // One fixed 97-byte record per security: a count, then up to 16 pairs of a set id (32 bits)
    // and a position (16 bits), 1 + 16 × 6 = 97 bytes at most.
    for (int g : market_.exchange(exc)) {
        const Security& s = market_.securities()[size_t(g)];
        const qsizetype at = out.size();
        const size_t n = std::min<size_t>(s.plates.size(), 16);
        put8(out, uint8_t(n));
        for (size_t i = 0; i < n; ++i) {
            const Plate& p = market_.plates()[size_t(s.plates[i])];
            put32(out, market_.plateClassSetId(p.cls));
            put16(out, uint16_t(p.pos));
        }
        // Pads the record to 97 bytes; e.g. 3 plates use 1 + 18 = 19 bytes and get 78 zeros.
        out.append(97 - (out.size() - at), '\0');
    }
    return true;
}

bool Session::marketDayStats(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint16_t prefix = r.u16();
    const uint32_t held = r.u32();
    if (!r.ok()) return false;
    const int exc = exchangeOfPrefix(prefix);
    if (exc < 0) return false;
    QByteArray recs;
    for (int g : market_.exchange(exc)) {
        const Security& s = market_.securities()[size_t(g)];
        // Day statistic 0 is today's.
        const TSTKDayStat st = market_.dayStat(g, 0);
        put16(recs, prefix);
        put16(recs, s.id);
        put32(recs, yyyymmdd(market_.today()));
        put16(recs, 0);
        putOrderRatios(recs, st);
    }
    // The CRC covers the records, so a client holding it gets only the four CRC bytes.
    const uint32_t crc = Market::crc32(recs);
    put32(out, crc);
    if (held != crc) out += recs;
    return true;
}

// ---------------------------------------------------------------------------
// Series, statistics and markers of one security

bool Session::trend(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    // The body reads a skipped 16 bits, the number of days back, a skipped byte, the prefix and
    // the code.
    r.u16();
    const uint8_t day = r.u8();
    r.u8();
    const uint16_t prefix = r.u16();
    const QByteArray code = r.counted();
    if (!r.ok()) return false;
    std::vector<TMIN_RECORD> recs;
    uint32_t first = 0;
    const Security* s = nullptr;
    if (code.isEmpty()) {
        // No code: the companion lines of the exchange's main index.
        s = market_.find(prefix, prefix == kPrefixSH ? QByteArrayView("000001") : QByteArrayView("399001"));
        if (!s || (prefix != kPrefixSH && prefix != kPrefixSZ)) return false;
        // Called only to fill `first`; the companion lines come from companionTrend.
        market_.trend(s->gid, day, &first);
        recs = market_.companionTrend(s->gid, day);
    } else {
        s = market_.find(prefix, code);
        if (!s) return false;
        recs = market_.trend(s->gid, day, &first);
    }
    // Without a first time, the morning open of the requested day is used when that day lies
    // within the market's history; otherwise 0 is sent.
    if (!first && market_.todayIndex() >= day) first = chinaWireTime(market_.days()[size_t(market_.todayIndex() - day)], kMorningOpen);
    put32(out, first);
    // Five zero bytes and a 1 follow the first time, before the minute records.
    out.append(5, '\0');
    put8(out, 1);
    for (const TMIN_RECORD& rec : recs) {
        const qsizetype at = out.size();
        out.append(qsizetype(kMinRecordSize), '\0');
        encodeMin(reinterpret_cast<uint8_t*>(out.data() + at), rec);
    }
    return true;
}

bool Session::stockPlates(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const Security* s = readCode(market_, r);
    if (!s) return false;
    // Unlike the 97-byte records of marketStockPlates, every plate is listed here with no cap.
    for (int pn : s->plates) {
        const Plate& p = market_.plates()[size_t(pn)];
        put32(out, market_.plateClassSetId(p.cls));
        put16(out, uint16_t(p.pos));
    }
    return true;
}

bool Session::dayStat(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    // The leading 16 bits are not used.
    r.u16();
    const int32_t negDay = r.i32();
    const Security* s = readCode(market_, r);
    if (!s) return false;
    // negDay is 0 for today, -1 for today too, -2 for yesterday and so on;
    // negated in 64 bits so that the most negative value stays defined.
    const int back = int(std::max<int64_t>(0, -int64_t(negDay) - 1));
    const TSTKDayStat st = market_.dayStat(s->gid, back);
    put16(out, exchangePrefix(s->exc));
    put16(out, s->id);
    // A request older than the history reports the first day's date with its statistic.
    const int day = std::max(0, market_.todayIndex() - back);
    put32(out, yyyymmdd(market_.days()[size_t(day)]));
    put16(out, 0);
    putOrderRatios(out, st);
    return true;
}

bool Session::recentDayStats(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const Security* s = readCode(market_, r);
    if (!s) return false;
    // The previous 4, 14 and 29 sessions: with today they make the 5, 15
    // and 30 days of the fund-flow tabs.
    for (int sessions : {4, 14, 29}) {
        const TSTKDayStat st = market_.periodStat(s->gid, sessions);
        put32(out, packQty(st.mi64TotalAmt));
        putOrderRatios(out, st);
    }
    return true;
}

bool Session::indexContributors(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    // The members that moved the exchange's main index most, in index points.
    ByteReader r(body);
    const uint16_t prefix = r.u16();
    r.u16();
    const uint8_t want = r.u8();
    const uint8_t desc = r.u8();
    if (!r.ok()) return false;
    // Only the two main indexes answer; any other prefix fails.
    const Security* idx = prefix == kPrefixSH ? market_.find(kPrefixSH, "000001") : prefix == kPrefixSZ ? market_.find(kPrefixSZ, "399001") : nullptr;
    if (!idx) return false;
    double capSum = 0;
    for (int g : idx->members) {
        const Security& s = market_.securities()[size_t(g)];
        // Weights are float shares times last close, summed over all members, including those
        // skipped below.
        capSum += double(s.floatShares) * s.lastClose;
    }
    struct C { int gid; double v; };
    std::vector<C> contrib;
    for (int g : idx->members) {
        const Security& s = market_.securities()[size_t(g)];
        const uint32_t p = market_.quote(g).last;
        // Members without a price or a last close contribute nothing and are left out of the
        // ranking.
        if (!p || !s.lastClose || capSum <= 0) continue;
        const double w = double(s.floatShares) * s.lastClose / capSum;
        // Points = index close / 100 × weight × price change; e.g. close 300000, weight 0.1 and a
        // 5% rise give 3000 × 0.1 × 0.05 = 15 points.
        contrib.push_back({g, idx->lastClose / 100.0 * w * (double(p) / s.lastClose - 1.0)});
    }
    // A stable sort keeps equal contributions in member order.
    std::stable_sort(contrib.begin(), contrib.end(), [&](const C& a, const C& b) { return desc ? a.v > b.v : a.v < b.v; });
    // At most 100 rows, however many the client asks for.
    const size_t n = std::min<size_t>(contrib.size(), std::min<uint8_t>(want, 100));
    put32(out, 0);
    put8(out, uint8_t(n));
    for (size_t i = 0; i < n; ++i) {
        put16(out, market_.securities()[size_t(contrib[i].gid)].id);
        // Sent in hundredths of a point, clamped to 16 bits; 15 points go as 1500.
        put16(out, uint16_t(int16_t(std::clamp(std::lround(contrib[i].v * 100.0), -32768L, 32767L))));
    }
    return true;
}

bool Session::historyMarkers(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint16_t held = r.u16();
    const Security* s = readCode(market_, r);
    if (!s) return false;
    QByteArray recs;
    putMarkers(recs, market_.markers(s->gid, false));
    // A 16-bit CRC over the marker records decides whether the records are sent.
    const uint16_t crc = Market::crc16(recs);
    put16(out, crc);
    if (held != crc) out += recs;
    return true;
}

bool Session::todayMarkers(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    // The first four bytes and the next byte are not used; today's markers are always sent, with
    // no CRC.
    r.u32();
    r.u8();
    const Security* s = readCode(market_, r);
    if (!s) return false;
    putMarkers(out, market_.markers(s->gid, true));
    return true;
}

// ---------------------------------------------------------------------------
// Lists

// One page of a sorted list (33008, 33019): total rows, first row, the
// number of rows sent, then the rows.
static void putListPage(QByteArray& out, const Market& m, const std::vector<int>& order, uint16_t first,
                        uint8_t rows)
{
    // Header: total rows capped at 0xFFFF, 0, first row, 0, then the count of rows that follow.
    put16(out, uint16_t(std::min<size_t>(order.size(), 0xFFFF)));
    put32(out, 0);
    put16(out, first);
    put16(out, 0);
    // Computed from the same first and rows as putPage, so the count byte matches the rows written
    // for lists below 0xFFFF rows.
    const size_t n = std::min<size_t>(rows, order.size() > first ? order.size() - first : 0);
    put8(out, uint8_t(n));
    putPage(out, m, order, first, rows);
}

bool Session::typeList(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint32_t setId = r.u32();
    const uint16_t first = r.u16();
    r.u16();
    const uint8_t rows = r.u8();
    const uint8_t sortField = r.u8();
    const uint8_t desc = r.u8();
    if (!r.ok()) return false;
    const SetDef* d = market_.setById(setId);
    if (!d) return false;
    // The whole set is sorted under the set's key with plate -1; the sorted order is read by
    // reference from the cache.
    const std::vector<int>& order = sort_->sorted(market_, listKey(setId, -1), d->members, sortField, desc != 0);
    putListPage(out, market_, order, first, rows);
    return true;
}

bool Session::plateMembers(const TCMDHEAD& head, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint32_t setId = r.u32();
    const uint16_t first = r.u16();
    r.u16();
    const uint8_t rows = r.u8();
    const uint8_t sortField = r.u8();
    const uint8_t desc = r.u8();
    const uint16_t platePos = r.u16();
    if (!r.ok()) return false;
    const SetDef* d = market_.setById(setId);
    if (!d) return false;
    // The expand kind selects the rise/fall distribution answer instead of a page.
    const bool distribution = expandKind(head.m_nExpandInfo) == utZDFB;
    const std::vector<int>* members = &d->members;
    int plateKey = -1;
    // In a plate-class set the position picks a plate, and an unknown plate fails.
    if (d->plateClass >= 0) {
        const Plate* p = market_.plateAt(d->plateClass, platePos);
        if (!p) return false;
        members = &p->members;
        plateKey = platePos;
    } else if (distribution) {
        // In a set of indexes the position names an index: its members.
        if (platePos >= d->members.size()) return false;
        const Security& index = market_.securities()[size_t(d->members[platePos])];
        if (!index.isIndex()) return false;
        members = &index.members;
        plateKey = platePos;
    }
    // Each plate or index gets its own cache key, so its sorted order is kept apart from the whole
    // set's.
    const std::vector<int>& order = sort_->sorted(market_, listKey(setId, plateKey), *members, sortField, desc != 0);
    if (distribution) {
        // Rise/fall distribution of a plate or index: members, rising,
        // falling, leader.
        int rise = 0, fall = 0;
        // A member without a price counts as neither rising nor falling.
        for (int g : *members) {
            const uint32_t px = market_.quote(g).last;
            const uint32_t lc = market_.securities()[size_t(g)].lastClose;
            if (px && px > lc) ++rise;
            else if (px && px < lc) ++fall;
        }
        put16(out, uint16_t(members->size()));
        put16(out, uint16_t(rise));
        put16(out, uint16_t(fall));
        put32(out, 0);
        // A 0/1 flag, then the leader: the first member under the requested sort, or four zero
        // bytes when there are no members.
        put8(out, order.empty() ? 0 : 1);
        if (!order.empty()) {
            const Security& lead = market_.securities()[size_t(order.front())];
            put16(out, exchangePrefix(lead.exc));
            put16(out, lead.id);
        } else {
            put32(out, 0);
        }
        return true;
    }
    putListPage(out, market_, order, first, rows);
    return true;
}

bool Session::commTypeList(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    // The body holds the set id, two skipped 16-bit words, rows, sort field, direction, plate
    // position and the security; its first and row fields pick no page, since the page is the one
    // holding the security.
    uint32_t setId = r.u32();
    r.u16();
    r.u16();
    const uint8_t rows = r.u8();
    const uint8_t sortField = r.u8();
    const uint8_t desc = r.u8();
    uint16_t platePos = r.u16();
    const Security* sec = readCode(market_, r);
    if (!r.ok() || !sec) return false;
    // A set id of 0xFFFFFFFF asks for the first set in the market's order that holds the security,
    // taken whole; the request fails when none does.
    if (setId == 0xFFFFFFFFu) {
        // No set named: the set that holds the security.
        setId = 0;
        for (const SetDef& d : market_.sets()) {
            if (std::find(d.members.begin(), d.members.end(), sec->gid) != d.members.end()) {
                setId = d.id;
                break;
            }
        }
        platePos = 0xFFFF;
        if (!setId) return false;
    }
    const SetDef* d = market_.setById(setId);
    if (!d) return false;
    const std::vector<int>* members = &d->members;
    int plateKey = -1;
    // A position of 0xFFFF keeps the whole set even when the set has plates.
    if (platePos != 0xFFFF && d->plateClass >= 0) {
        const Plate* p = market_.plateAt(d->plateClass, platePos);
        if (!p) return false;
        members = &p->members;
        plateKey = platePos;
    }
    const std::vector<int>& order = sort_->sorted(market_, listKey(setId, plateKey), *members, sortField, desc != 0);
    const auto it = std::find(order.begin(), order.end(), sec->gid);
    // A security absent from the list falls back to the first page.
    const size_t pos = it == order.end() ? 0 : size_t(it - order.begin());
    // Rows 0 is treated as 1 so the page arithmetic never divides by zero.
    const size_t page = std::max<size_t>(1, rows);
    // The first row of the page that holds the security; e.g. position 47 with 20 rows gives first
    // 40.
    const uint16_t first = uint16_t(std::min<size_t>((pos / page) * page, 0xFFFF));
    put16(out, uint16_t(std::min<size_t>(order.size(), 0xFFFF)));
    put32(out, 0);
    put16(out, first);
    put16(out, 0);
    const size_t n = std::min<size_t>(rows, order.size() > first ? order.size() - first : 0);
    put8(out, uint8_t(n));
    // The resolved set id and plate position are echoed so the client knows which list the page
    // belongs to.
    put32(out, setId);
    put16(out, platePos);
    putPage(out, market_, order, first, rows);
    return true;
}

bool Session::dynaInfo(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    r.u16();
    // The count byte is echoed as sent, so it may exceed the records that follow.
    const uint8_t n = r.u8();
    if (!r.ok()) return false;
    put16(out, 0);
    put8(out, n);
    for (int i = 0; i < n; ++i) {
        const Security* s = readCode(market_, r);
        // A body that runs short fails the whole answer; an unknown code is only skipped.
        if (!r.ok()) return false;
        if (!s) continue;
        // Each record carries its request slot, so the client can match answers to codes even when
        // some are skipped.
        put8(out, uint8_t(i));
        putDyna(out, market_, s->gid);
    }
    return true;
}

bool Session::shortNotices(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    ByteReader r(body);
    const uint32_t pos = r.u32();
    const uint16_t num = r.u16();
    if (!r.ok()) return false;
    // Shared with collectPushes, which passes its saved position and 0xFFFF.
    return noticesFrom(pos, num, out);
}

bool Session::noticesFrom(size_t pos, uint16_t num, QByteArray& out)
{
    const auto& all = market_.shortNotices();
    // A position past the end gives an empty list.
    size_t from = std::min<size_t>(pos, all.size());
    // The newest `num` entries from the position on.
    if (all.size() - from > num) from = all.size() - num;
    put32(out, 0);
    put16(out, uint16_t(all.size() - from));
    for (size_t i = from; i < all.size(); ++i) {
        const Market::ShortNotice& n = all[i];
        const Security& s = market_.securities()[size_t(n.gid)];
        put16(out, exchangePrefix(s.exc));
        put16(out, s.id);
        put8(out, n.type);
        put16(out, n.hhmm);
        put32(out, n.value);
    }
    return true;
}

// ---------------------------------------------------------------------------
// K-lines and trade details (several packets)

void Session::kLine(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out)
{
    ByteReader r(body);
    const uint8_t period = r.u8();
    const uint32_t start = r.u32();
    const int32_t count = r.i32();
    const Security* s = readCode(market_, r);
    // Periods above 9 and period 6 are rejected with an error message.
    if (!r.ok() || !s || period > 9 || period == 6) return error(head, out);
    const std::vector<TKLINE_RECORD> all = market_.bars(s->gid, period);
    size_t lo = 0, hi = all.size();
    bool backwards = true;
    if (count < 0) {
        if (start != 0xFFFFFFFFu)
            hi = size_t(std::lower_bound(all.begin(), all.end(), start, [](const TKLINE_RECORD& b, uint32_t t) { return b.m_time < t; }) - all.begin());
        // Negated in 64 bits so the most negative count stays defined.
        const uint64_t want = uint64_t(-int64_t(count));
        lo = hi > want ? hi - size_t(want) : 0;
    } else if (count > 0) {
        backwards = false;
        if (start != 0xFFFFFFFFu) {
            // Forwards from a time: the bars strictly after `start`.
            lo = size_t(std::upper_bound(all.begin(), all.end(), start, [](uint32_t t, const TKLINE_RECORD& b) { return t < b.m_time; }) - all.begin());
            hi = std::min(all.size(), lo + size_t(count));
        } else {
            // Without a start time a forward request takes the latest `count` bars, sent oldest
            // packet first.
            lo = all.size() > size_t(count) ? all.size() - size_t(count) : 0;
        }
    } else {
        // A count of 0 selects no bars; one empty packet is still sent.
        lo = hi = 0;
    }
    const size_t n = hi - lo;
    // At least one packet, so an empty selection still gets an answer.
    const size_t packets = std::max<size_t>(1, (n + kBarsPerPacket - 1) / kBarsPerPacket);
    for (size_t p = 0; p < packets; ++p) {
        // Older bars are prepended by the client, newer ones appended: a
        // backward block goes newest packet first, a forward one oldest first.
        size_t a, b;
        if (backwards) {
            // e.g. bars 0 to 250 with kBarsPerPacket at 100 would go as [150,250), [50,150),
            // [0,50).
            b = hi - p * kBarsPerPacket;
            a = b > lo + kBarsPerPacket ? b - kBarsPerPacket : lo;
        } else {
            a = lo + p * kBarsPerPacket;
            b = std::min(hi, a + kBarsPerPacket);
        }
        QByteArray bodyOut;
        put8(bodyOut, period);
        put16(bodyOut, 0);
        bodyOut.reserve(qsizetype(3 + (b - a) * kKLineRecordSize));
        for (size_t i = a; i < b; ++i) {
            const qsizetype at = bodyOut.size();
            bodyOut.append(qsizetype(kKLineRecordSize), '\0');
            encodeKLine(reinterpret_cast<uint8_t*>(bodyOut.data() + at), all[i]);
        }
        // Every packet but the last is marked as having more to follow.
        out.push_back(makeMessage(cmdKLine, p + 1 < packets ? kAttrMorePackets : 0, head.m_nExpandInfo, bodyOut));
    }
}

void Session::tradeDetails(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out)
{
    ByteReader r(body);
    const uint32_t pos = r.u32();
    const uint32_t num = r.u32();
    const Security* s = readCode(market_, r);
    if (!r.ok() || !s) return error(head, out);
    std::vector<Tick> list;
    // The auction context answers with auction trades instead of the day's trades.
    if (expandByte0(head.m_nExpandInfo) == crtAuction) {
        list = market_.auctionTicks(s->gid);
        // The first trade of the continuous session closes the auction.
        if (!list.empty() && market_.second() > kMorningOpen) {
            std::vector<Tick> day = market_.todayTicks(s->gid);
            for (const Tick& t : day)
                if (t.sec > kAuctionClose) { list.push_back(t); break; }
        }
    } else {
        list = market_.todayTicks(s->gid);
    }
    size_t from, to;
    if (pos == 0xFFFFFFFFu) {
        // Without a position, `num` is read as signed and its magnitude gives the count of newest
        // trades; e.g. num 50 or -50 both give the last 50.
        const int64_t want = int32_t(num) < 0 ? -int64_t(int32_t(num)) : int64_t(num);
        to = list.size();
        from = to > uint64_t(want) ? to - size_t(want) : 0;
    } else {
        // From a position, at most `num` trades, cut at the list's end.
        from = std::min<size_t>(pos, list.size());
        to = from + std::min<size_t>(num, list.size() - from);
    }
    const size_t n = to - from;
    const size_t packets = std::max<size_t>(1, (n + kTicksPerPacket - 1) / kTicksPerPacket);
    const QDate day = market_.today();
    for (size_t p = 0; p < packets; ++p) {
        const size_t a = from + p * kTicksPerPacket;
        const size_t b = std::min(to, a + kTicksPerPacket);
        QByteArray bodyOut;
        // Each packet starts with the index just past its last trade, which the client can use as
        // the next position.
        put32(bodyOut, uint32_t(b));
        put16(bodyOut, 0);
        for (size_t i = a; i < b; ++i) {
            TTICK_RECORD t;
            // Wire times combine today's date with the trade's second of the day.
            t.m_time = chinaWireTime(day, list[i].sec);
            t.m_price = list[i].price;
            t.m_side = list[i].side;
            t.m_volume = list[i].volume;
            const qsizetype at = bodyOut.size();
            bodyOut.append(qsizetype(kTickRecordSize), '\0');
            encodeTick(reinterpret_cast<uint8_t*>(bodyOut.data() + at), t);
        }
        out.push_back(makeMessage(cmdCJMX, p + 1 < packets ? kAttrMorePackets : 0, head.m_nExpandInfo, bodyOut));
    }
}

// ---------------------------------------------------------------------------
// Accounts, groups, notices

// A group request's common part: user, digest, kind (0 watch list, 1
// catalog) and group number.
struct GroupHead {
    QString user, digest;
    uint8_t kind = 0, group = 0;
};

static bool readGroupHead(ByteReader& r, GroupHead& g)
{
    // Layout: a skipped byte, user (33 bytes), digest (33 bytes), kind, group and a skipped 64-bit
    // value; a kind above 1 fails.
    r.u8();
    g.user = QString::fromUtf8(r.fixed(33));
    g.digest = fromAnsi(r.fixed(33));
    g.kind = r.u8();
    g.group = r.u8();
    r.i64();
    return r.ok() && g.kind <= 1;
}

bool Session::notice(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    // Notices, accounts and groups fail when the server runs without an account store.
    if (!accounts_) return false;
    ByteReader r(body);
    // The first four bytes are not used; `last` is the newest notice id the client has.
    r.u32();
    const uint32_t last = r.u32();
    if (!r.ok()) return false;
    auto n = accounts_->noticeAfter(last);
    // With nothing newer, flag 1 and the same id are sent back.
    if (!n) {
        put8(out, 1);
        put32(out, last);
        return true;
    }
    // A fixed 839-byte record written by offset; `out` starts empty as handle and collectPushes
    // pass it. The unwritten bytes between fields stay zero.
    out.append(839, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    p[0] = 0;
    st32(p + 1, n->id);
    ByteWriter(p + 7, 64).fixed(n->title.toUtf8(), 64);
    ByteWriter(p + 72, 255).fixed(n->content.toUtf8(), 255);
    ByteWriter(p + 328, 255).fixed(n->link.toUtf8(), 255);
    ByteWriter(p + 584, 255).fixed(n->picture.toUtf8(), 255);
    return true;
}

bool Session::accountUsed(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    if (!accounts_) return false;
    ByteReader r(body);
    // A type byte and a 39-byte key; the answer is the result byte and two zero bytes.
    const uint8_t type = r.u8();
    const QString key = QString::fromUtf8(r.fixed(39));
    if (!r.ok()) return false;
    put8(out, accounts_->accountUsed(type, key));
    put16(out, 0);
    return true;
}

bool Session::registerUser(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    if (!accounts_) return false;
    ByteReader r(body);
    AccountStore::Registration reg;
    // The first five bytes (32 bits and 8 bits) are not used.
    r.u32();
    r.u8();
    reg.userName = QString::fromUtf8(r.fixed(33));
    reg.digest = fromAnsi(r.fixed(33));
    reg.mobile = fromAnsi(r.fixed(12));
    reg.email = fromAnsi(r.fixed(37));
    reg.nick = fromAnsi(r.fixed(33));
    reg.sex = r.u8();
    reg.birth = r.u32();
    reg.refer = r.u32();
    if (!r.ok()) return false;
    // The registration result byte, then two zero bytes.
    put8(out, accounts_->registerUser(reg));
    put16(out, 0);
    return true;
}

bool Session::login(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    if (!accounts_) return false;
    ByteReader r(body);
    // The first five bytes are not used, as in registerUser.
    r.u32();
    r.u8();
    const QString name = QString::fromUtf8(r.fixed(33));
    const QString digest = fromAnsi(r.fixed(33));
    if (!r.ok()) return false;
    int64_t rights = 0;
    const uint8_t res = accounts_->login(name, digest, &rights, peer_);
    // Only this quote login sets loggedIn_; a trading login does not.
    if (res == 0) loggedIn_ = true;
    put8(out, res);
    // Rights are sent only after a successful login; the answer is padded to 35 bytes (1 + 8 + 26
    // zeros).
    put64(out, res == 0 ? rights : 0);
    out.append(35 - out.size(), '\0');
    return true;
}

bool Session::verificationCode(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    if (!accounts_) return false;
    ByteReader r(body);
    const uint8_t type = r.u8();
    const QString key = QString::fromUtf8(r.fixed(39));
    if (!r.ok()) return false;
    uint32_t code = 0;
    const uint8_t res = accounts_->makeCode(type, key, &code);
    // The code goes to the server's log only; the client gets just the result byte.
    if (res == 0) qInfo("demo server: verification code for %s: %u", qPrintable(key), code);
    put8(out, res);
    put16(out, 0);
    return true;
}

bool Session::resetPassword(const TCMDHEAD&, QByteArrayView body, QByteArray& out)
{
    if (!accounts_) return false;
    ByteReader r(body);
    const uint8_t type = r.u8();
    const QString key = QString::fromUtf8(r.fixed(37));
    const uint32_t code = r.u32();
    const QString digest = fromAnsi(r.fixed(35));
    if (!r.ok()) return false;
    QString name;
    // The result byte, the account name in 33 bytes, then padding to 36 bytes.
    put8(out, accounts_->resetPassword(type, key, code, digest, &name, peer_));
    putFixed(out, name.toUtf8(), 33);
    out.append(36 - out.size(), '\0');
    return true;
}

bool Session::group(const TCMDHEAD& head, QByteArrayView body, QByteArray& out)
{
    // Upload, download and delete of a watch-list or catalog group.
    if (!accounts_) return false;
    ByteReader r(body);
    GroupHead g;
    if (!readGroupHead(r, g)) return false;
    if (head.m_wCmdType == cmdUploadGroup) {
        const QString name = QString::fromUtf8(r.fixed(33));
        if (!r.ok()) return false;
        const QByteArray payload = r.bytes(r.remaining()).toByteArray();
        int64_t version = 0;
        uint8_t res = 1;
        // A watch-list payload must be a whole number of 48-byte entries, otherwise result 1 is
        // sent without storing; a catalog may be any size.
        if (g.kind == 1 || payload.size() % 48 == 0)
            res = accounts_->uploadGroup(g.user, g.digest, g.kind, g.group, name, payload, &version);
        put8(out, res);
        put64(out, version);
        put16(out, 0);   // the answer is at least 11 bytes
        return true;
    }
    if (head.m_wCmdType == cmdDeleteGroup) {
        put8(out, accounts_->deleteGroup(g.user, g.digest, g.kind, g.group));
        return true;
    }
    AccountStore::Group stored;
    // A download answers result, kind, group, version, the name in 33 bytes and the stored
    // payload; on failure version, name and payload are zeros or empty.
    const uint8_t res = accounts_->downloadGroup(g.user, g.digest, g.kind, g.group, &stored);
    put8(out, res);
    put8(out, g.kind);
    put8(out, g.group);
    put64(out, res == 0 ? stored.version : 0);
    putFixed(out, res == 0 ? stored.name.toUtf8() : QByteArray(), 33);
    if (res == 0) out += stored.payload;
    return true;
}

bool Session::trade(const TCMDHEAD& head, QByteArrayView body, QByteArray& out)
{
    // Without a paper-trading engine every trading command fails and is answered with an error
    // message.
    return paper_ && paper_->handle(head, body, out, peer_);
}

}  // namespace demo
