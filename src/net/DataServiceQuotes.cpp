// Quote requests and the merge of their answers into the securities.
#include "net/DataService.h"

#include "model/KLineLive.h"
#include "model/KLinePeriod.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

// Minute prices below this are treated as missing: mergeTrend then carries the previous minute
// forward instead of storing a zero price.
constexpr double kEps = 1e-6;
// Sent as the bar count in place of the caller's count whenever a week or month period is asked.
// The body then asks for day bars, and the week and month bars are built from those.
constexpr int32_t kBuildFromDays = int32_t(0x80000001u);

// Only these two codes get a second, companion trend request. Its answers fill the average-price
// and up/down columns of the day rows.
bool isMainIndex(const QString& code)
{
    return code == QLatin1String("SH000001") || code == QLatin1String("SZ399001");
}

// Minute of the day (0-1439) of a date-time, rounded to the second.
int secondsOfDay(TDateTime t)
{
    // Takes the fractional part of the day and scales it to seconds. A fraction that rounds up to
    // 86400 wraps to 0, so the result always lies in 0-86399. The caller derives hour and minute
    // from it.
    const double frac = t - std::floor(t);
    return int(std::lround(frac * 86400.0)) % 86400;
}

// Converts one wire bar to a display bar, scaling every price by the security's precision.
TKLineInfo toBar(const TKLINE_RECORD& r, int prec, uint16_t volUnit)
{
    TKLineInfo b;
    b.mTime = wire::wireTimeToDateTime(r.m_time);
    b.msOpen = float(wire::priceFromWire(r.m_open, prec));
    b.msHigh = float(wire::priceFromWire(r.m_high, prec));
    b.msLow = float(wire::priceFromWire(r.m_low, prec));
    b.msClose = float(wire::priceFromWire(r.m_close, prec));
    b.mi64Volume = r.m_volume;
    b.mi64Amount = r.m_amount;
    b.mcOpenInterest = r.m_openInterest;
    b.msSettlePrice = float(wire::priceFromWire(r.m_settlement, prec));
    // The average price is amount / (volume × volume unit). For example, amount 10000, volume 10
    // and unit 100 give 10. With no volume or no unit, the midpoint of high and low is used
    // instead.
    if (b.mi64Volume != 0 && volUnit != 0)
        b.msAvg = float(double(b.mi64Amount) / (double(b.mi64Volume) * volUnit));
    else
        b.msAvg = (b.msHigh + b.msLow) / 2;
    return b;
}

// Ratios travel as three little-endian Words each.
TSTKDayStat toDayStat(const std::array<uint8_t, 6>& buy, const std::array<uint8_t, 6>& sell, int64_t total)
{
    // The total amount is passed in by the caller. For today's statistics that is the security's
    // current amount; for past days it comes from the answer.
    TSTKDayStat s;
    s.mi64TotalAmt = total;
    for (int i = 0; i < 3; ++i) {
        // Each ratio is the low byte plus the high byte shifted left by 8. For example, bytes 5
        // and 1 give 5 + 256 = 261.
        s.mBuyOrderRatios[i] = uint16_t(buy[2 * i] | buy[2 * i + 1] << 8);
        s.mSellOrderRatios[i] = uint16_t(sell[2 * i] | sell[2 * i + 1] << 8);
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Request contexts

int TDataService::mAskCodeIndex(const QString& fullCode)
{
    // A code already in the list keeps its position, so repeated asks for the same security reuse
    // one slot. This position travels in a request's context byte and is looked up again in
    // FAskCodes when the answer comes back.
    const auto it = FAskCodeIdx.constFind(fullCode);
    if (it != FAskCodeIdx.constEnd()) return it.value();
    // Positions never move: a code keeps the position it was given, so the
    // answers of requests still in flight find their security. A full list
    // recycles its oldest position.
    int pos;
    // The list grows until kMaxAskCodes positions are in use. After that, FAskCodeNext walks round
    // the positions in order. For example, once full, position 0 is taken first, then 1, and so
    // on, wrapping to 0 again.
    if (FAskCodes.size() < kMaxAskCodes) {
        pos = int(FAskCodes.size());
        FAskCodes.append(fullCode);
    } else {
        pos = FAskCodeNext;
        FAskCodeNext = (FAskCodeNext + 1) % kMaxAskCodes;
        // The evicted code's index entry must go first, or a later lookup of that code would
        // return a position now holding another security.
        FAskCodeIdx.remove(FAskCodes[pos]);
        FAskCodes[pos] = fullCode;
    }
    FAskCodeIdx.insert(fullCode, pos);
    return pos;
}

// Maps a position in the current quote list to its security. Returns null for positions outside
// the list or for codes the registry does not know.
TCommodity* TDataService::dynaListComm(int idx) const
{
    if (idx < 0 || idx >= FDynaCodeList.size()) return nullptr;
    return FRegistry.mGetCommByCode(FDynaCodeList[idx]);
}

// The pointer points into FShortNotices. It stays usable only until onShortNotice next appends to
// or trims that list.
const TShortNotice* TDataService::mGetShortNoticeArys(int iIdx) const
{
    if (iIdx < 0 || iIdx >= FShortNotices.size()) return nullptr;
    return &FShortNotices[iIdx];
}

// ---------------------------------------------------------------------------
// 33009 quote lists

void TDataService::mAskDynaInfo(TDataUtilType AType, const QStringList& ACodeList, bool bPush)
{
    // Trend answers still due under the old tag are dropped on arrival and
    // would never count down: the securities of the old list start afresh.
    for (int idx = 0; idx < FDynaCodeList.size(); ++idx)
        if (TCommodity* c = dynaListComm(idx)) c->miMinAskCount = 0;
    // The list is cut to the wire maximum. Answer positions index into this stored copy, so it
    // must match what was actually sent.
    FDynaCodeList = ACodeList.mid(0, wire::kMaxCodeListCount);
    // Every list request bumps the tag. Answers of the trend, K-line, trade-detail and marker
    // kinds carry the tag and are dropped when it no longer matches.
    ++FTag;
    // The tag goes into the request context so onDynaInfo can reject answers meant for an earlier
    // list. Nothing is sent if the builder fails, but the list and tag have already changed by
    // then.
    if (wire::buildDynaListRequest(FAskBuf, wire::makeExpand(AType, FTag), wire::toCodeList(FDynaCodeList), bPush))
        mSend();
}

void TDataService::mAskDynaInfo(TDataUtilType AType, const QString& ACode, bool bPush)
{
    // Convenience form: a one-code list. It replaces the whole quote list and bumps the tag just
    // like the list form.
    mAskDynaInfo(AType, QStringList{ACode}, bPush);
}

void TDataService::mAskDynaInfo(const QString& ACode)
{
    // Unlike the list forms, this asks for one security by its ask-code position. It leaves
    // FDynaCodeList and FTag untouched. onDynaInfo finds the security again through context byte
    // 0.
    const int idx = mAskCodeIndex(ACode);
    if (wire::buildDynaInfoRequest(FAskBuf, wire::makeExpand(utIntegrate, 0, 0, uint8_t(idx)), wire::toWireCode(ACode)))
        mSend();
}

void TDataService::mAskZXList(int iZXIndex, bool bPush)
{
    // An out-of-range watch-list index is ignored, and the previous watch list stays in place.
    if (iZXIndex < 0 || iZXIndex >= FZXGList.size()) return;
    mZXCodeList.clear();
    for (const TZXMember& m : FZXGList[iZXIndex].mMembers) mZXCodeList.append(m.mstrCode);
    mZXCodeList = mZXCodeList.mid(0, wire::kMaxCodeListCount);
    miZXIndex = iZXIndex;
    // A fresh request ID each time. The answer must match both this ID and the watch-list index in
    // byte 2, so an answer from an earlier watch-list ask is ignored.
    mwZXReqID = GetPLReqID();
    const uint32_t expand = wire::makeExpand(utPriceList, uint8_t(iZXIndex)) | mwZXReqID;
    if (wire::buildWatchListQuoteRequest(FAskBuf, expand, wire::toCodeList(mZXCodeList), bPush)) mSend();
}

void TDataService::mAskPrimeIndex()
{
    mPrimeCodeList.clear();
    for (const TPrimeIndex& p : FRegistry.FPrimeIdxes) mPrimeCodeList.append(p.mstrCode);
    // No request goes out when the registry holds no prime indexes. The cleared list then stays
    // empty.
    if (mPrimeCodeList.isEmpty()) return;
    if (wire::buildPrimeIndexRequest(FAskBuf, wire::toCodeList(mPrimeCodeList))) mSend();
}

void TDataService::mAskZhiShuListInfo(TDataUtilType AType, const QStringList& ACodeList)
{
    mZhiShuList = ACodeList.mid(0, wire::kMaxCodeListCount);
    if (wire::buildIndexListRequest(FAskBuf, wire::makeExpand(AType), wire::toCodeList(mZhiShuList))) mSend();
}

void TDataService::mAskCommList(const QStringList& CommList, TDataUtilType eUtilType)
{
    mCommonList = CommList.mid(0, wire::kMaxCodeListCount);
    // A new ID per ask. onDynaInfo drops condition-selection answers whose low word differs.
    mwCommonReqID = GetPLReqID();
    if (wire::buildCommonListRequest(FAskBuf, wire::makeExpand(eUtilType) | mwCommonReqID,
                                     wire::toCodeList(mCommonList)))
        mSend();
}

void TDataService::mAskStkPlankList(TCommodity* comm)
{
    if (!comm || comm->mPlanks.isEmpty()) return;
    QStringList codes;
    for (const TCommodity* p : comm->mPlanks) codes.append(p->mstrFullCode());
    // The context carries the stock's exchange in byte 2 and its ID in the low word. The answer
    // rebuilds the plate code list from that stock, not from a stored copy.
    const uint32_t expand = wire::makeExpand(utStkPlank, uint8_t(comm->miExc())) | comm->mwID();
    if (wire::buildStockPlateQuoteRequest(FAskBuf, expand, wire::toCodeList(codes.mid(0, wire::kMaxCodeListCount))))
        mSend();
}

void TDataService::mAskPreAlertList()
{
    // The list is rebuilt from the current pre-alert records each time, so answer positions refer
    // to this order.
    mPreAlertList.clear();
    for (const TPreAlertRecord& r : FPreAlertList) mPreAlertList.append(r.mstrCode);
    mPreAlertList = mPreAlertList.mid(0, wire::kMaxCodeListCount);
    if (mPreAlertList.isEmpty()) return;
    if (wire::buildPreAlertQuoteRequest(FAskBuf, wire::toCodeList(mPreAlertList))) mSend();
}

void TDataService::mAskMockList(const QStringList& StringList)
{
    mMockList = StringList.mid(0, wire::kMaxCodeListCount);
    if (wire::buildMockQuoteRequest(FAskBuf, wire::toCodeList(mMockList))) mSend();
}

void TDataService::onDynaInfo(const wire::Message& m)
{
    wire::DynaInfoAnswer a;
    // Every kind first resolves which stored code list the answer positions index into. Answers
    // meant for a stale list context are dropped before any security is touched.
    if (!wire::readDynaInfo(m, a)) return;
    const uint8_t kind = m.kind();
    const uint32_t e = m.expand();
    const QStringList* list = nullptr;
    TCommodity* stock = nullptr;
    QStringList plateCodes;
    switch (kind) {
    case utIntegrate: {   // one security of the ask list
        // The single-security answer always uses the first record. An answer with no entries
        // changes nothing.
        if (a.entries.empty()) return;
        const int idx = wire::expandByte0(e);
        if (idx >= FAskCodes.size()) return;
        TCommodity* c = FRegistry.mGetCommByCode(FAskCodes[idx]);
        // Securities still in their initial state, presumably awaiting a code table, are skipped
        // and the answer is not shown.
        if (!c || c->IsInitial()) return;
        c->mApplyDynaBytes(a.entries.record(0), true, false);
        FDisplay->mDispDynaInfo(c);
        return;
    }
    case utPriceList:
        // Both the watch-list index and the request ID must match the last mAskZXList call.
        if (wire::expandByte2(e) != uint8_t(miZXIndex) || wire::expandLowWord(e) != mwZXReqID) return;
        list = &mZXCodeList;
        break;
    case utTJXG:
        if (wire::expandLowWord(e) != mwCommonReqID) return;
        list = &mCommonList;
        break;
    case utPrimeIndex: list = &mPrimeCodeList; break;
    case utZSList: list = &mZhiShuList; break;
    case utPreAlert: list = &mPreAlertList; break;
    case utMockTrade: list = &mMockList; break;
    case utStkPlank:
        // The plate list is rebuilt from the stock's current plates. If onStkPlank changed them
        // since the ask, positions map onto the new list.
        stock = FRegistry.mGetCommByExcAndID(wire::expandByte2(e), wire::expandLowWord(e));
        if (!stock) return;
        for (const TCommodity* p : stock->mPlanks) plateCodes.append(p->mstrFullCode());
        list = &plateCodes;
        break;
    case utDynaInfo: case utTrend: case utKLine: case utCJMX: case utMultiStock: case utMultiCycle:
        // All these kinds come from mAskDynaInfo's list and share its tag. A mismatch means the
        // list was replaced after the ask.
        if (wire::expandByte2(e) != FTag) return;
        list = &FDynaCodeList;
        break;
    default:
        return;
    }

    // List kinds apply quotes without their time field. The other kinds, including dyna list,
    // pre-alert and mock quotes, apply it.
    const bool withTime = !(kind == utPrimeIndex || kind == utPriceList || kind == utZSList || kind == utStkPlank
                            || kind == utTJXG);
    // Only the trend and K-line views pass the flag that lets the quote update track the order
    // book.
    const bool trackBook = kind == utTrend || kind == utKLine;
    // For these kinds the security's state is snapshotted before the update. The display can then
    // compare old and new values.
    const bool saveState = kind == utTrend || kind == utKLine || kind == utCJMX;
    bool skipFinal = false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const int pos = a.entries.position(i);
        // Positions past the end of the list stop the whole loop, not just this entry.
        if (pos >= list->size()) break;
        TCommodity* c = FRegistry.mGetCommByCode(list->at(pos));
        if (!c) continue;
        // One security still in its initial state is enough to suppress the list-wide display step
        // after the loop. The other entries are still applied.
        if (c->IsInitial()) {
            skipFinal = true;
            continue;
        }
        const TSavedCmdtRecord saved = saveState ? c->mSavedState() : TSavedCmdtRecord{};
        c->mApplyDynaBytes(a.entries.record(i), withTime, trackBook);
        switch (kind) {
        case utDynaInfo: case utTrend: case utKLine: case utCJMX:
            FDisplay->mDispDynaInfo(c, saved);
            break;
        case utPrimeIndex:
            // Decodes the entry again with its time. A non-zero time becomes the index quote time
            // shown with the prime indexes.
            if (TDYNA_RECORD r; (a.entries.decode(i, true, r), r.m_time != 0)) FIndexQuoteTime = r.m_time;
            FDisplay->mDispPrimIndex();
            FDisplay->mDispDynaInfo(c);
            break;
        case utZSList:
            // The whole index list is redrawn after each applied entry, not once after the loop.
            FDisplay->mDispZSListInfo(mZhiShuList);
            break;
        default:
            break;
        }
    }
    // The list views below are refreshed only when every security in the answer could be applied.
    if (skipFinal) return;
    switch (kind) {
    case utPriceList: FDisplay->mDispZXList(miZXIndex); break;
    case utTJXG: FDisplay->mDispConSelList(); break;
    case utStkPlank: FDisplay->mDispStkPlankList(stock); break;
    case utPreAlert: mCheckPreAlerts(); break;
    case utMockTrade: if (FMockDyna) FMockDyna(); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Paged lists (33008, 33019, 33027)

void TDataService::mAskTypeList(uint16_t wReqID, int iTypeIdx, uint16_t wPos, uint8_t byNum, uint8_t sortColumn,
                                bool descending, bool bPush)
{
    // The page is addressed by set ID, not by the local type index. An unknown index sends
    // nothing.
    const TCommSetRec* set = FRegistry.mGetCommSet(iTypeIdx);
    if (!set) return;
    // The caller's request ID fills the low word. onPriceList hands it back to the display so the
    // view can match the page to its ask.
    if (wire::buildTypeListRequest(FAskBuf, wire::makeExpand(utPriceList) | wReqID, set->mcID, wPos, byNum,
                                   sortColumn, descending, bPush))
        mSend();
}

void TDataService::mAskTypeUpDownList(uint16_t wReqID, uint32_t iTypeId, uint8_t byNum, uint8_t sortColumn,
                                      bool descending, bool bPush, TDataUtilType DateUtilType)
{
    // The caller chooses the util type. onPriceList routes by kind, showing utIntegrate and
    // utCompositeSort answers as two different up/down views.
    if (wire::buildTypeUpDownListRequest(FAskBuf, wire::makeExpand(DateUtilType) | wReqID, iTypeId, byNum,
                                         sortColumn, descending, bPush))
        mSend();
}

void TDataService::mAskPlankMemberList(uint16_t wReqID, int iTypeIdx, int iParentIdx, uint16_t wPos, uint8_t byNum,
                                       uint8_t sortColumn, bool descending, bool bPush)
{
    const TCommSetRec* plate = FRegistry.mGetCommSet(iTypeIdx);
    const TCommSetRec* parent = FRegistry.mGetCommSet(iParentIdx);
    if (!plate || !parent) return;
    // The page is asked by the parent set's ID. The plate's own set ID, cut to 16 bits, selects
    // the plate within it.
    if (wire::buildPlateMemberListRequest(FAskBuf, wire::makeExpand(utPriceList) | wReqID, parent->mcID, wPos, byNum,
                                          sortColumn, descending, uint16_t(plate->mcID), bPush))
        mSend();
}

void TDataService::mAskPlankZDFB(int iTypeIdx, int iParentIdx, uint8_t fifthFieldId)
{
    const TCommSetRec* plate = FRegistry.mGetCommSet(iTypeIdx);
    const TCommSetRec* parent = FRegistry.mGetCommSet(iParentIdx);
    if (!plate || !parent) return;
    // A zero field ID means the default: the network field of the fifth price-list column, if at
    // least five columns are configured. Otherwise it stays 0.
    if (fifthFieldId == 0) {
        const QList<TField>& fields = FDocs->FPLFieldSets.GetPLFields();
        if (fields.size() > 4) fifthFieldId = fields[4].mbyNetField;
    }
    // The local type index goes as the context. onPlankZDFB reads the low 16 bits back as the set
    // index of the plate to update.
    if (wire::buildPlateUpDownRequest(FAskBuf, uint16_t(iTypeIdx), parent->mcID, fifthFieldId, uint16_t(plate->mcID)))
        mSend();
}

void TDataService::mAskCommTypeList(TDataUtilType eUtil, uint16_t wReqID, int iExc, uint16_t wID, int iTypeIdx,
                                    uint8_t byNum, uint8_t sortColumn, bool descending, bool bPush, int iPlankIdx)
{
    const TCommodity* c = FRegistry.mGetCommByExcAndID(iExc, wID);
    if (!c) return;
    // A negative type index sends the no-set marker instead of a set ID.
    uint32_t setId = wire::kNoSetId;
    if (iTypeIdx >= 0) {
        const TCommSetRec* set = FRegistry.mGetCommSet(iTypeIdx);
        if (!set) return;
        setId = set->mcID;
    }
    uint16_t platePos = wire::kNoPlatePos;
    if (iPlankIdx >= 0) {
        const TCommSetRec* plate = FRegistry.mGetCommSet(iPlankIdx);
        // If no set exists at the plank index, the index itself is sent as the plate position.
        platePos = plate ? uint16_t(plate->mcID) : uint16_t(iPlankIdx);
    }
    // The current tag goes into byte 2. onCommTypeList checks it only for utCommClass answers.
    if (wire::buildCommTypeListRequest(FAskBuf, wire::makeExpand(eUtil, FTag) | wReqID, setId, byNum, sortColumn,
                                       descending, platePos, wire::toWireCode(c->mstrFullCode()), bPush))
        mSend();
}

// The rows of a list answer (TSEC_ID + quote) applied to their securities.
// False when a row's exchange still awaits its code table: the page is then
// not shown, the next answer brings it whole.
bool TDataService::applyListRows(const wire::SecQuotes& rows, QList<TCommodity*>& list)
{
    // Rows are matched by security ID: market in the low 16 bits, ID above. For example, market 1
    // and ID 600 give 1 + 600 × 65536 = 39321601.
    list.reserve(qsizetype(rows.size()));
    bool complete = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TSEC_ID id = rows.secId(i);
        TCommodity* c = FRegistry.mGetCommBySecID(uint32_t(id.m_wMarket) | uint32_t(id.m_nId) << 16);
        // Rows of securities the registry does not know are skipped without affecting the result.
        if (!c) continue;
        if (c->IsInitial()) {
            complete = false;
            continue;
        }
        // Rows are applied without their time and without order-book tracking, like the list kinds
        // in onDynaInfo.
        c->mApplyDynaBytes(rows.record(i), false, false);
        list.append(c);
    }
    return complete;
}

void TDataService::onPriceList(const wire::Message& m)
{
    // Plate up/down answers arrive on the same message kind and are handed off before the
    // price-list decode.
    if (wire::isPlankZDFB(m)) {
        onPlankZDFB(m);
        return;
    }
    wire::PriceListAnswer a;
    if (!wire::readPriceList(m, a)) return;
    QList<TCommodity*> list;
    // If any row's security is still initial, nothing is shown. Rows already applied keep their
    // new values.
    if (!applyListRows(a.rows, list)) return;
    const uint16_t reqId = wire::expandLowWord(m.expand());
    switch (m.kind()) {
    case utPriceList:
        // The shown row count is the number of rows applied, which can be fewer than the page sent
        // if unknown securities were skipped.
        FDisplay->mDispPriceList(list, reqId, a.totalRows, a.firstRow, uint8_t(list.size()), -1, -1);
        break;
    case utIntegrate: FDisplay->mDispMarketUpDownInfo(reqId, list); break;
    case utCompositeSort: FDisplay->mDispMarketUpDownInfo2(reqId, list); break;
    default: break;
    }
}

void TDataService::onCommTypeList(const wire::Message& m)
{
    // Only utCommClass answers are tag-checked. Other kinds of this answer are shown whatever the
    // current tag.
    if (m.kind() == utCommClass && wire::expandByte2(m.expand()) != FTag) return;
    wire::CommTypeListAnswer a;
    if (!wire::readCommTypeList(m, a)) return;
    QList<TCommodity*> list;
    if (!applyListRows(a.rows, list)) return;
    // The set is searched by ID using FClassDictSetCount. A set that is not found leaves both set
    // index and tab at -1.
    int setIdx = FRegistry.mFindCommSet(a.setId, FRegistry.FClassDictSetCount);
    int tab = setIdx >= 0 ? FRegistry.mGetTabBySet(setIdx) : -1;
    // When the answer names a plate position inside a known tab, the shown set becomes that plate,
    // not the class set.
    if (a.platePos != wire::kNoPlatePos && tab >= 0) setIdx = FRegistry.mGetPlankByTabAndSubIdx(tab, a.platePos);
    FDisplay->mDispPriceList(list, wire::expandLowWord(m.expand()), a.totalRows, a.firstRow, uint8_t(list.size()),
                             setIdx, tab);
}

void TDataService::onPlankZDFB(const wire::Message& m)
{
    wire::PlankZDFBAnswer a;
    // Answers without data are ignored, leaving the plate's previous counts in place.
    if (!wire::readPlankZDFB(m, a) || !a.hasData) return;
    // The low 16 bits echo the type index that mAskPlankZDFB sent.
    const TCommSetRec* set = FRegistry.mGetCommSet(int(m.expand() & 0xFFFF));
    if (!set) return;
    TCommodity* plate = FRegistry.mGetCommByCode(set->mstrCode);
    if (!plate) return;
    plate->mwMemberCnt = a.memberCount;
    plate->mwUpCnt = a.rising;
    plate->mwDownCnt = a.falling;
    if (a.hasLeader) {
        const TCommodity* lead =
            FRegistry.mGetCommBySecID(uint32_t(a.leader.m_wMarket) | uint32_t(a.leader.m_nId) << 16);
        // A leader the registry cannot find clears the leader name. An answer without a leader
        // keeps the old name.
        plate->mstrLeader = lead ? lead->mstrName() : QString();
    }
    FDisplay->mDispPlankZDFB(plate);
}

void TDataService::mAskStkPlank(TCommodity* comm)
{
    if (!comm) return;
    const uint32_t expand = wire::makeExpand(utStkPlank, uint8_t(comm->miExc())) | comm->mwID();
    if (wire::buildStockPlateRequest(FAskBuf, expand, wire::toWireCode(comm->mstrFullCode()))) mSend();
}

void TDataService::onStkPlank(const wire::Message& m)
{
    wire::StkPlankAnswer a;
    if (!wire::readStkPlank(m, a)) return;
    TCommodity* comm = FRegistry.mGetCommByExcAndID(wire::expandByte2(m.expand()), wire::expandLowWord(m.expand()));
    if (!comm) return;
    // Maps each plank tab's class set ID to the tab. The class set is the tab's first entry; tabs
    // whose first entry resolves to no set are left out.
    QHash<uint32_t, int> tabOfClass;
    for (int tab : FRegistry.FPlankTabIdxes)
        if (const TCommSetRec* cls = FRegistry.mGetCommSet(FRegistry.FPLTabs[tab].value(0, -1)))
            tabOfClass.insert(cls->mcID, tab);
    // The plate list is replaced, not merged. Plates whose class or position cannot be resolved
    // simply drop out.
    comm->mPlanks.clear();
    for (size_t k = 0; k < a.plates.size(); ++k) {
        const wire::PlateRef ref = a.plates.at(k);
        const int tab = tabOfClass.value(ref.setId, -1);
        if (tab < 0) continue;
        const TCommSetRec* plate = FRegistry.mGetCommSet(FRegistry.mGetPlankByTabAndSubIdx(tab, ref.position));
        if (!plate) continue;
        if (TCommodity* p = FRegistry.mGetCommByCode(plate->mstrCode)) comm->mPlanks.append(p);
    }
    FDisplay->mDispStkPlank(comm);
}

// ---------------------------------------------------------------------------
// Intraday trend (33005)

void TDataService::askTrendDay(TCommodity* c, uint32_t kindTagIdx, int day)
{
    const wire::SplitCode code = wire::toWireCode(c->mstrFullCode());
    // One pending count per day asked, even when a companion request also goes out. mergeTrend
    // counts down only for main answers.
    ++c->miMinAskCount;
    // The day number is ORed into the context's byte 0 and also sent as the body's day. Companion
    // asks use day + 10 in byte 0, so onTrend can tell them apart.
    if (wire::buildTrendRequest(FAskBuf, kindTagIdx | uint8_t(day), uint8_t(day), code)) mSend();
    if (isMainIndex(c->mstrFullCode())) {
        if (wire::buildTrendRequest(FAskBuf, kindTagIdx | uint8_t(day + 10), uint8_t(day), code, true)) mSend();
    }
}

namespace {
// Slots per day of the trend arrays as they were sized: a code table can move
// the security to another trading-time set while days are held.
int trendSlots(const TCommodity* c)
{
    // Slots per day are derived from the held array when days are held. For example, 482 minutes
    // over 2 days gives 241. Only without held days does the trade interval + 1 decide.
    return c->miTimeCount > 0 && !c->MinAry.empty() ? int(c->MinAry.size() / size_t(c->miTimeCount))
                                                    : c->miTradeInterval + 1;
}

// Grows the trend arrays of c to `days` days, keeping the held days at the
// end (oldest first).
void growTrendDays(TCommodity* c, int days)
{
    // Rows are newest last: row miTimeCount − 1 is today. Growing adds older days in front.
    const int S = trendSlots(c);
    const int held = c->miTimeCount;
    if (days <= held) return;
    std::vector<TMinInfo> mins(size_t(days) * S);
    std::vector<TDateTime> times(size_t(days), 0.0);
    // For example, going from 2 held days to 5 with 241 slots gives shift 3. Old rows 0 and 1 move
    // to rows 3 and 4, and rows 0-2 start zeroed.
    const int shift = days - held;
    for (int d = 0; d < held; ++d) {
        std::copy_n(c->MinAry.begin() + ptrdiff_t(d) * S, S, mins.begin() + ptrdiff_t(d + shift) * S);
        if (size_t(d) < c->MinTimes.size()) times[size_t(d + shift)] = c->MinTimes[size_t(d)];
    }
    c->MinAry = std::move(mins);
    c->MinTimes = std::move(times);
    // The filled-minute count grows by the slots of the new rows in front. For example, 602
    // becomes 602 + 3 × 241 = 1325. A zero count stays zero.
    if (c->miMinNum > 0) c->miMinNum += shift * S;
    c->miTimeCount = days;
}
}  // namespace

void TDataService::mAskZSInfo(int ADay, bool APos)
{
    // A zero or negative day count asks nothing and shows nothing.
    if (ADay <= 0) return;
    for (int idx = 0; idx < FDynaCodeList.size(); ++idx) {
        TCommodity* c = dynaListComm(idx);
        if (!c) continue;
        c->miMinDays = ADay;
        // Re-applying the trading-time set gives the security a trade interval before slots are
        // derived from it.
        if (c->miTradeInterval <= 0 && c->mTradeTime) c->setTradeTime(c->mTradeTime);
        const int S = trendSlots(c);
        // The context carries the current tag and the list position. onTrend drops answers whose
        // tag has changed and finds the security by that position.
        const uint32_t ctx = wire::makeExpand(utTrend, FTag, uint8_t(idx));
        const int held = c->miTimeCount;
        // With nothing held, every day from 0 (today) to ADay − 1 is asked.
        if (held == 0) {
            c->MinAry.assign(size_t(ADay) * S, TMinInfo{});
            c->MinTimes.assign(size_t(ADay), 0.0);
            c->miTimeCount = ADay;
            c->miMinNum = 0;
            for (int d = 0; d < ADay; ++d) askTrendDay(c, ctx, d);
        } else if (ADay > held) {
            growTrendDays(c, ADay);
            for (int d = held; d < ADay; ++d) askTrendDay(c, ctx, d);
            if (APos) askTrendDay(c, ctx, 0);
        } else if (APos && c->miMinNum != held * S) {
            askTrendDay(c, ctx, 0);
        } else {
            // Nothing needs asking, so the held trend is shown at once. Asking fewer days than
            // held never shrinks the arrays.
            FDisplay->mDispTrendInfo(c);
        }
    }
}

void TDataService::mAskZSInfo2(int ADay, bool APos)
{
    for (int idx = 0; idx < FDynaCodeList.size(); ++idx) {
        TCommodity* c = dynaListComm(idx);
        if (!c) continue;
        const int held = c->miTimeCount;
        const uint32_t ctx = wire::makeExpand(utTrend, FTag, uint8_t(idx));
        // Unlike mAskZSInfo, this variant neither shows held data when nothing is asked nor checks
        // today's completeness. A non-positive ADay simply asks nothing.
        if (ADay > held) {
            c->miMinDays = ADay;
            if (held == 0) {
                // Fresh arrays are sized from the trade interval directly, without first
                // re-applying the trading-time set.
                c->MinAry.assign(size_t(ADay) * (c->miTradeInterval + 1), TMinInfo{});
                c->MinTimes.assign(size_t(ADay), 0.0);
                c->miTimeCount = ADay;
            } else {
                growTrendDays(c, ADay);
            }
            for (int d = held; d < ADay; ++d) askTrendDay(c, ctx, d);
        }
        // With days already held, APos always re-asks today, even when day 0 was just asked in the
        // loop above.
        if (APos && held > 0) askTrendDay(c, ctx, 0);
    }
}

void TDataService::mAskSingalZSInfo(const QString& ACode)
{
    TCommodity* c = FRegistry.mGetCommByCode(ACode);
    if (!c) return;
    const int S = trendSlots(c);
    // The security is complete when the filled-minute count covers all slots of all held days. It
    // is then shown without asking.
    if (c->miTimeCount >= 1 && c->miMinNum >= c->miTimeCount * S) {
        FDisplay->mDispTrendInfo(c);
        return;
    }
    // Only a security with no days gets a one-day array. Otherwise the held days stay and only day
    // 0 is re-asked.
    if (c->miTimeCount == 0) {
        c->MinAry.assign(size_t(S), TMinInfo{});
        c->MinTimes.assign(1, 0.0);
        c->miTimeCount = 1;
        c->miMinDays = 1;
    }
    const int idx = mAskCodeIndex(ACode);
    // The ask-code position goes in context byte 1 under utIntegrate. onTrend looks it up in
    // FAskCodes without any tag check.
    askTrendDay(c, wire::makeExpand(utIntegrate, 0, uint8_t(idx)), 0);
}

void TDataService::mAskHistoryZSInfo(const QString& ACode, int ADay)
{
    const TCommodity* src = FRegistry.mGetCommByCode(ACode);
    if (!src) return;
    // One reusable history security serves every history ask. A new ask resets it, and answers of
    // the previous ask then land in the new one.
    if (!FHistoryCmdt) FHistoryCmdt = std::make_unique<TCommodity>();
    TCommodity* h = FHistoryCmdt.get();
    h->mInitial();
    // Fills h from the source, whose pointer is const, so trade times and prices match the
    // security being looked at.
    src->mAssign(*h);
    const int S = h->miTradeInterval + 1;
    h->MinAry.assign(size_t(S), TMinInfo{});
    h->MinTimes.assign(1, 0.0);
    h->miTimeCount = 1;
    h->miMinDays = 1;
    h->miMinNum = 0;
    const wire::SplitCode code = wire::toWireCode(ACode);
    // The day offset is clamped to one byte because it travels in the context's byte 0 and in the
    // body.
    const uint8_t day = uint8_t(std::clamp(ADay, 0, 255));
    // Byte 2 is 0 for the main answer and 1 for the companion answer. onTrend's utHistory branch
    // tests exactly that.
    if (wire::buildTrendRequest(FAskBuf, wire::makeExpand(utHistory, 0, 0, day), day, code)) mSend();
    if (isMainIndex(ACode) && wire::buildTrendRequest(FAskBuf, wire::makeExpand(utHistory, 1, 0, day), day, code, true))
        mSend();
}

void TDataService::mergeTrend(TCommodity* c, const wire::Message& m, bool companion, int e)
{
    wire::TrendAnswer a;
    const bool ok = wire::readTrend(m, a);
    const int S = trendSlots(c);
    const int prec = c->mbyPrec();
    if (companion) {
        // Companion answers only refine an existing day row: average price and up/down percent. A
        // failed read or a day beyond those held changes nothing.
        if (!ok || e >= c->miTimeCount) return;
        // Day e sits at row count − e − 1. For example, with 3 days held, today (e = 0) is row 2
        // and yesterday is row 1.
        const int row = c->miTimeCount - e - 1;
        if (size_t(row + 1) * size_t(S) > c->MinAry.size()) return;
        TMinInfo* day = c->MinAry.data() + ptrdiff_t(row) * S;
        const size_t W = std::min<size_t>(a.minutes.size(), size_t(S));
        for (size_t i = 0; i < W; ++i) {
            const TMIN_RECORD r = a.minutes.at(i);
            float v = float(wire::priceFromWire(r.m_price, prec));
            // A zero companion price takes the previous minute's average. For the first minute it
            // takes the last close.
            if (r.m_price == 0) v = i > 0 ? day[i - 1].msAvgPrice : c->msLastClose();
            day[i].msAvgPrice = v;
            day[i].miUpDownPercent = r.upDown();
        }
        return;
    }
    // An answer for a day beyond those held grows the arrays so that day fits.
    if (e >= c->miTimeCount) growTrendDays(c, e + 1);
    const int row = c->miTimeCount - e - 1;
    if (size_t(row + 1) * size_t(S) > c->MinAry.size() || size_t(row) >= c->MinTimes.size()) return;
    TMinInfo* day = c->MinAry.data() + ptrdiff_t(row) * S;
    // Counts down the asks outstanding from askTrendDay. onTrend shows the trend once this reaches
    // zero.
    if (c->miMinAskCount > 0) --c->miMinAskCount;
    if (!ok || a.minutes.empty()) {
        // A failed or empty past day is cleared. An empty today leaves its minutes and sets the
        // filled count to all earlier days, meaning today has none.
        if (e > 0) {
            std::fill(day, day + S, TMinInfo{});
            c->MinTimes[size_t(row)] = 0;
        } else {
            c->miMinNum = (c->miTimeCount - 1) * S;
        }
        return;
    }
    c->MinTimes[size_t(row)] = wire::wireTimeToDateTime(a.firstTime);
    c->miMinInterval = a.interval;
    const size_t W = std::min<size_t>(a.minutes.size(), size_t(S));
    const bool mainIdx = isMainIndex(c->mstrFullCode());
    // Amount-based averages are used only for non-index securities without a moving average.
    const bool amountAvg = !c->HasMoveAvg() && !isIndexType(c->meCommType());
    const float lastClose = c->msLastClose();
    for (size_t i = 0; i < W; ++i) {
        const TMIN_RECORD r = a.minutes.at(i);
        const float price = float(wire::priceFromWire(r.m_price, prec));
        TMinInfo& cur = day[i];
        TMinInfo prev;
        if (i > 0) {
            prev = day[i - 1];
        } else {
            prev.msPrice = lastClose;
            prev.msAvgPrice = lastClose;
        }
        // A missing minute repeats the previous one with zero new volume, amount and open
        // interest. For the first minute, the previous one is the last close, and the totals are
        // zeroed.
        if (price < kEps) {
            cur = prev;
            cur.mcNewVol = 0;
            cur.mcNewAmount = 0;
            cur.miNewOpenInterest = 0;
            if (i == 0) {
                cur.mi64Volume = 0;
                cur.mi64Amount = 0;
            }
            continue;
        }
        cur.msPrice = price;
        cur.mi64Volume = r.m_volume;
        cur.mi64Amount = r.m_amount;
        const int64_t pv = i > 0 ? prev.mi64Volume : 0, pa = i > 0 ? prev.mi64Amount : 0;
        // New volume and amount are differences of running totals, clamped at zero. The first
        // minute's increment is its whole total.
        cur.mcNewVol = uint32_t(std::max<int64_t>(0, r.m_volume - pv));
        cur.mcNewAmount = uint32_t(std::max<int64_t>(0, r.m_amount - pa));
        cur.mcOpenInterest = r.m_openInterest;
        cur.miNewOpenInterest = i > 0 ? int32_t(int64_t(r.m_openInterest) - int64_t(prev.mcOpenInterest)) : 0;
        // The main indexes keep a zero average here; their companion answer supplies it.
        if (mainIdx)
            cur.msAvgPrice = 0;
        else if (amountAvg && r.m_volume != 0 && r.m_amount != 0 && c->mwVolUnit() != 0)
            cur.msAvgPrice = float(double(r.m_amount) / (double(r.m_volume) * c->mwVolUnit()));
        else
            cur.msAvgPrice = i == 0 ? price : float((double(i) * prev.msAvgPrice + price) / double(i + 1));
    }
    // Slots past the answered minutes repeat the last answered minute with zero increments, so the
    // chart stays flat to the end of the day.
    for (size_t i = W; i < size_t(S); ++i) {
        day[i] = day[W - 1];
        day[i].mcNewVol = 0;
        day[i].mcNewAmount = 0;
        day[i].miNewOpenInterest = 0;
    }
    // Only today's answer sets the filled count. For example, 120 minutes with 3 days of 241 slots
    // gives 120 + 2 × 241 = 602.
    if (e == 0) c->miMinNum = int(W) + (c->miTimeCount - 1) * S;
}

void TDataService::onTrend(const wire::Message& m)
{
    const uint32_t e = m.expand();
    const uint8_t kind = m.kind();
    if (kind == utHistory) {
        TCommodity* h = FHistoryCmdt.get();
        if (!h) return;
        const bool companion = wire::expandByte2(e) == 1;
        // Short or undersized history answers are reported as failed, but only for the main
        // answer. A failed companion answer is dropped silently.
        if (m.len <= 3 || !wire::meetsMinimum(m)) {
            if (!companion) FDisplay->mDispHistoryTrendInfo(h, false);
            return;
        }
        // Setting the pending count to 1 lets mergeTrend's countdown reach zero for this
        // single-day security.
        h->miMinAskCount = 1;
        mergeTrend(h, m, companion, 0);
        FDisplay->mDispHistoryTrendInfo(h, true);
        return;
    }
    TCommodity* c = nullptr;
    if (kind == utTrend) {
        // Trend answers carry the tag in byte 2 and the list position in byte 1. The ask-code form
        // in the utIntegrate branch has no tag check.
        if (wire::expandByte2(e) != FTag) return;
        c = dynaListComm(wire::expandByte1(e));
    } else if (kind == utIntegrate) {
        const int idx = wire::expandByte1(e);
        if (idx < FAskCodes.size()) c = FRegistry.mGetCommByCode(FAskCodes[idx]);
    }
    // A security whose trend arrays were never set up ignores trend answers.
    if (!c || c->miTimeCount <= 0) return;
    const uint8_t b0 = wire::expandByte0(e);
    // Byte 0 holds the day, plus 10 for companion answers. For example, byte 0 of 12 means the
    // companion answer for day 2.
    const bool companion = b0 >= 10;
    mergeTrend(c, m, companion, companion ? b0 - 10 : b0);
    // The trend is shown only after the last outstanding main answer. Companion answers never
    // trigger the display.
    if (!companion && c->miMinAskCount == 0) FDisplay->mDispTrendInfo(c);
}

// ---------------------------------------------------------------------------
// K-line (33006)

void TDataService::mAskKLineInfo(const QString& ACode, int P, int iPeriods, TKLineReqTpye AKind, int32_t ACount,
                                 int64_t AStart)
{
    // A zero count or a period outside the K-line table sends nothing.
    if (ACount == 0 || P < 0 || P >= kKLinePeriods) return;
    int idx;
    uint8_t tag = 0;
    // Non-block kinds need the security in the quote list and use the current tag. Block asks use
    // an ask-code position with tag 0, and onKLine does not tag-check them.
    if (AKind != krtBlock) {
        idx = int(FDynaCodeList.indexOf(ACode));
        if (idx < 0) return;
        tag = FTag;
    } else {
        idx = mAskCodeIndex(ACode);
    }
    TCommodity* c = FRegistry.mGetCommByCode(ACode);
    if (!c) return;
    // A security change clears the first-request flag of this period, so the first answer again
    // sums today's volume in kLineFinish.
    if (AKind == krtCmdtChange) c->KLineFirstReqFinished[P] = false;
    c->mKLineType = P;
    const wire::SplitCode code = wire::toWireCode(ACode);

    auto askOne = [&](int p, uint8_t periodBits) {
        // Byte 0 packs the request kind into the top 3 bits and the period marker into the low 5.
        // For example, kind 2 with marker 15 gives 2 × 32 + 15 = 79.
        const uint8_t b0 = uint8_t(uint8_t(AKind) << 5 | (periodBits & 0x1F));
        const uint32_t expand = wire::makeExpand(utKLine, tag, uint8_t(idx), b0);
        uint8_t bodyPeriod = uint8_t(p);
        uint32_t start = uint32_t(AStart);
        int32_t count = ACount;
        // Week and later periods are asked as day bars. The count is kBuildFromDays, and the start
        // is the earliest held day bar, or all bits set when none is held.
        if (p >= kline::kPeriodWeek) {
            bodyPeriod = kline::kPeriodDay;
            const auto& days = c->mpKLineArys[kline::kPeriodDay];
            start = days.empty() ? 0xFFFFFFFFu : wire::dateTimeToWireTime(days.front().mTime);
            count = kBuildFromDays;
        }
        // Received and asked counts live on the security. kLineFinish compares them to decide
        // whether history is exhausted.
        c->miKLineReceiveCount = 0;
        c->miKLineReqCount = count;
        if (wire::buildKLineRequest(FAskBuf, expand, bodyPeriod, start, count, code)) mSend();
    };
    // A single-period ask marks its period with + 10. onKLine then drops the answer if the view
    // has moved on to another period.
    if (iPeriods <= 0)
        askOne(P, uint8_t(P + 10));
    else
        for (int p = 0; p < std::min(iPeriods, kKLinePeriods); ++p) askOne(p, uint8_t(p >= kline::kPeriodWeek ? p + 10 : p));
}

void TDataService::mBuildWeekMonth(TCommodity* c)
{
    if (c) kline::buildWeekMonth(*c);
}

void TDataService::kLineFinish(TCommodity* c, int B, bool last, TKLineReqTpye kind)
{
    // On the last packet of a first request, the bars dated today are summed for intraday periods.
    // The live-bar update can then continue from those totals.
    if (last && c->mbKLineFirstReq) {
        if (B < kline::kPeriodDay) {
            c->mbKLineFirstReq = false;
            const double today = std::floor(c->mTime());
            int64_t vol = 0, amt = 0;
            for (const TKLineInfo& b : c->mpKLineArys[B])
                if (std::floor(b.mTime - 1e-9) == today || std::floor(b.mTime) == today) {
                    vol += b.mi64Volume;
                    amt += b.mi64Amount;
                }
            c->KLineLastVol[B] = vol;
            c->KLineLastAmount[B] = amt;
        }
        c->KLineFirstReqFinished[B] = true;
        mUpdateLastKLine(c, B);
    }
    const int asked = c->miKLineReqCount;
    // A negative asked count asks that many bars back. Receiving fewer means no older history
    // exists. For example, asked −20 and received 12 marks the period finished.
    if (asked < 0 && int64_t(c->miKLineReceiveCount) < -int64_t(asked)) {
        c->KLineReqFinished[B] = true;
        // Finished day history also completes week and month, which are built from the day bars
        // here.
        if (B == kline::kPeriodDay && !c->mpKLineArys[kline::kPeriodDay].empty()) {
            mBuildWeekMonth(c);
            c->KLineReqFinished[kline::kPeriodWeek] = c->KLineReqFinished[kline::kPeriodMonth] = true;
        }
    }
    // A positive count answered with fewer bars than asked ends the first request.
    if (asked > 0 && c->miKLineReceiveCount < asked) c->KLineFirstReqFinished[B] = true;
    FDisplay->mDispKLineInfo(c, kind);
}

void TDataService::onKLine(const wire::Message& m)
{
    if (m.kind() != utKLine) return;
    const uint32_t e = m.expand();
    const uint8_t b0 = wire::expandByte0(e);
    // Byte 0 is unpacked as in mAskKLineInfo: kind in the top 3 bits, period marker below. A
    // marker of 10 or more means a single-period ask, so 10 is subtracted.
    const auto kind = TKLineReqTpye(b0 >> 5);
    const int a5 = b0 & 0x1F;
    const int A = a5 >= 10 ? a5 - 10 : a5;
    TCommodity* c = nullptr;
    if (kind != krtBlock) {
        if (wire::expandByte2(e) != FTag) return;
        c = dynaListComm(wire::expandByte1(e));
    } else {
        const int idx = wire::expandByte1(e);
        if (idx < FAskCodes.size()) c = FRegistry.mGetCommByCode(FAskCodes[idx]);
    }
    if (!c || A >= kKLinePeriods) return;
    // A single-period answer for a period other than the one the view now shows is dropped.
    if (a5 >= 10 && A != c->mKLineType) return;

    // Views learn from mKLineMorePackets whether this is the answer's last packet.
    struct MoreReset {
        bool& f;
        ~MoreReset() { f = false; }
    } moreReset{FKLineMorePackets};
    FKLineMorePackets = wire::morePacketsFollow(m.head);

    wire::KLineAnswer a;
    const bool ok = wire::readKLine(m, a);
    // The period comes from the answer when it decodes. Otherwise it falls back to the asked
    // period, capped at day, because week and month arrive as day bars.
    const int B = ok ? int(a.period) : std::min(A, kline::kPeriodDay);
    // Week and month are never filled from answers directly, only built from day bars.
    if (B >= kline::kPeriodWeek) return;
    const bool last = !wire::morePacketsFollow(m.head);
    const size_t N = ok ? a.bars.size() : 0;
    c->miKLineReceiveCount += int(N);

    // An empty answer ends a backward history ask. A day-or-longer ask also rebuilds week and
    // month from whatever day bars are held.
    if (N == 0) {
        if (c->miKLineReqCount < 0 && A <= kline::kPeriodDay) {
            c->KLineFirstReqFinished[B] = true;
            mUpdateLastKLine(c, B);
        }
        if (A >= kline::kPeriodDay && !c->mpKLineArys[kline::kPeriodDay].empty()) {
            mBuildWeekMonth(c);
            if (c->miKLineReqCount < 0)
                c->KLineReqFinished[kline::kPeriodDay] = c->KLineReqFinished[kline::kPeriodWeek] =
                    c->KLineReqFinished[kline::kPeriodMonth] = true;
        } else if (c->miKLineReqCount < 0) {
            c->KLineReqFinished[B] = true;
        }
        FDisplay->mDispKLineInfo(c, kind);
        return;
    }

    std::vector<TKLineInfo> bars;
    bars.reserve(N);
    for (size_t i = 0; i < N; ++i) bars.push_back(toBar(a.bars.at(i), c->mbyPrec(), c->mwVolUnit()));
    auto& arr = c->mpKLineArys[B];
    // Merging by time: the first answer becomes the array. Bars older than all held ones are
    // prepended, and bars newer than the last held one are appended.
    if (arr.empty()) {
        arr = std::move(bars);
        c->mbKLineFirstReq = true;
    } else if (bars.back().mTime < arr.front().mTime) {
        arr.insert(arr.begin(), bars.begin(), bars.end());
        // When moving back in history, the drawn index shifts by the prepended count, so the view
        // keeps showing the same bars.
        if (kind == krtMove) c->KLineDrawedIndex[B] += int(N);
    } else if (bars.back().mTime > arr.back().mTime) {
        const TDateTime lastHeld = arr.back().mTime;
        // Only bars after the last held one are appended; overlapping bars are ignored.
        for (const TKLineInfo& b : bars)
            if (b.mTime > lastHeld) arr.push_back(b);
    } else {
        // An answer that falls within the held range adds nothing. It is treated as the end of the
        // first request, and the live bar is updated.
        c->KLineFirstReqFinished[B] = true;
        c->KLineNums[B] = int(arr.size());
        mUpdateLastKLine(c, A);
        FDisplay->mDispKLineInfo(c, kind);
        return;
    }
    c->KLineNums[B] = int(arr.size());
    kLineFinish(c, B, last, kind);
}

// ---------------------------------------------------------------------------
// Live bar update

TKLineReqTpye TDataService::mUpdateLastKLine(TCommodity* c, int P)
{
    if (!c) return krtBlock;
    // Without saved index settings, the auction end falls back to kline::kNoAuctionEnd.
    const std::optional<TZSSettings> zs = FDocs->mReadZSSettings();
    const int auctionEnd = zs ? int(zs->mwAuctionEnd) : kline::kNoAuctionEnd;
    bool needsHistory = false;
    const TKLineReqTpye kind = kline::updateLastBar(*c, P, auctionEnd, needsHistory);
    // When the live-bar update finds history missing, it asks the 20 bars before start −1 as a
    // security change. The reply then re-runs the first-request handling.
    if (needsHistory) mAskKLineInfo(c->mstrFullCode(), P, 0, krtCmdtChange, -20, -1);
    return kind;
}

// ---------------------------------------------------------------------------
// Trade details (33007)

int TDataService::mCalcTradeType(bool AIsIner, int64_t AVol, int64_t AOpenInterest, int64_t APreInterest,
                                 int64_t& AOpen, int64_t& AEven)
{
    return kline::calcTradeType(AIsIner, AVol, AOpenInterest, APreInterest, AOpen, AEven);
}

// The ask requires the security to be in the quote list. Its position and the tag travel in the
// context, and onCJMX looks it up again by both.
void TDataService::mAskCJMX(const QString& ACode, uint32_t APos, uint32_t ANum, uint8_t ARegType)
{
    const int idx = int(FDynaCodeList.indexOf(ACode));
    if (idx < 0) return;
    TCommodity* c = FRegistry.mGetCommByCode(ACode);
    if (!c) return;
    // Type 0 starts a fresh request: it records the asked count and clears the finished flag.
    // Other types, such as 1 for auction ticks, leave them untouched.
    if (ARegType == 0) {
        c->miCJMXReqCount = int(ANum);
        c->mbCJMXReqFinished = false;
    }
    if (wire::buildTradeDetailRequest(FAskBuf, wire::makeExpand(utCJMX, FTag, uint8_t(idx), ARegType), APos, ANum,
                                      wire::toWireCode(ACode)))
        mSend();
}

void TDataService::onCJMX(const wire::Message& m)
{
    const uint32_t e = m.expand();
    if (wire::expandByte2(e) != FTag) return;
    TCommodity* c = dynaListComm(wire::expandByte1(e));
    if (!c) return;
    // Byte 0 echoes the request type. A value of 1 routes the ticks into the auction minutes
    // instead of the trade list.
    const bool auction = wire::expandByte0(e) == 1;
    wire::CJMXAnswer a;
    if (!wire::readCJMX(m, a)) {
        // A short non-auction answer that does not decode ends the request with no new ticks and
        // is shown.
        if (!auction && m.len <= 5) {
            c->mbCJMXReqFinished = true;
            FDisplay->mDispCJMX(c);
        }
        return;
    }
    const int prec = c->mbyPrec();
    if (auction) {
        const TTimeFrag f = c->mAuctionTimeFrag;
        const int len = fragMinutes(f);
        if (len <= 0) return;
        // The auction array grows to the fragment's minute count but is never shrunk here.
        if (c->AuctionAry.size() < size_t(len)) c->AuctionAry.resize(size_t(len));
        bool stored = false;
        // Open and close times are hhmm numbers. For example, 915 becomes 9 × 60 + 15 = 555
        // minutes from midnight.
        const int openMin = f.mwOpen / 100 * 60 + f.mwOpen % 100;
        for (size_t i = 0; i < a.ticks.size(); ++i) {
            const TTICK_RECORD t = a.ticks.at(i);
            const int s = secondsOfDay(wire::wireTimeToDateTime(t.m_time));
            const int hm = s / 3600 * 100 + s / 60 % 60;
            // The first tick at or after the close ends the auction. Later ticks in the answer are
            // not read.
            if (hm >= f.mwClose) {
                c->mbAuctionFinished = true;
                break;
            }
            // The slot is the tick's minute minus the opening minute. For example, a tick at 9:17
            // with opening 9:15 goes to slot 2.
            const int slot = s / 60 - openMin;
            if (slot < 0 || slot >= len) continue;
            TMinInfo& x = c->AuctionAry[size_t(slot)];
            x.msPrice = float(wire::priceFromWire(t.m_price, prec));
            // Volume adds up across ticks and answers in the same slot, while price and open
            // interest take the latest tick.
            x.mi64Volume += t.m_volume;
            x.mcOpenInterest = t.m_openInterest;
            stored = true;
        }
        if (stored) FDisplay->mDispCJMX(c);
        return;
    }
    const bool futures = isFuturesType(c->meCommType());
    // Ticks are appended, so paged answers extend the list. A fresh request does not clear CJMXAry
    // here.
    c->CJMXAry.reserve(c->CJMXAry.size() + a.ticks.size());
    for (size_t i = 0; i < a.ticks.size(); ++i) {
        const TTICK_RECORD t = a.ticks.at(i);
        TCJMXInfo x;
        x.m_time = wire::wireTimeToDateTime(t.m_time);
        x.miTag = t.m_side;
        x.msPrice = float(wire::priceFromWire(t.m_price, prec));
        // Volume is clamped into the 32-bit range: negative volumes become 0, and larger ones the
        // 32-bit maximum.
        x.mcVolume = uint32_t(std::clamp<int64_t>(t.m_volume, 0, UINT32_MAX));
        if (futures) {
            x.mcOpenInterest = t.m_openInterest;
            // Open interest is compared with the previous stored tick. The first tick ever
            // compares with 0.
            const int64_t pre = c->CJMXAry.empty() ? 0 : c->CJMXAry.back().mcOpenInterest;
            int64_t op = 0, ev = 0;
            x.miTradeTag = mCalcTradeType(t.m_side < 0, x.mcVolume, t.m_openInterest, pre, op, ev);
            x.miOpen = int32_t(op);
            x.miEven = int32_t(ev);
        }
        c->CJMXAry.push_back(x);
    }
    c->miCJMXNum = int(c->CJMXAry.size());
    // The next page position and the total count are kept, so the view can ask the following page.
    c->miCJMXPos = int(a.nextPos);
    if (!a.morePackets) {
        c->mbCJMXReqFinished = true;
        FDisplay->mDispCJMX(c);
    }
}

// ---------------------------------------------------------------------------
// Markers (33031, 33032)

void TDataService::mAskHistoryMine(const QString& ACode)
{
    // Marker asks need the security in the quote list. The tag goes in byte 2 and the list
    // position in byte 0.
    const int idx = int(FDynaCodeList.indexOf(ACode));
    const TCommodity* c = FRegistry.mGetCommByCode(ACode);
    if (idx < 0 || !c) return;
    // The held checksum of the history markers goes with the request. onHistoryMine replaces it
    // with the one from the answer.
    if (wire::buildHistoryMarkerRequest(FAskBuf, wire::makeExpand(0, FTag, 0, uint8_t(idx)), c->mHistoryMineCrc,
                                        wire::toWireCode(ACode)))
        mSend();
}

void TDataService::mAskCurMine(const QString& ACode)
{
    const int idx = int(FDynaCodeList.indexOf(ACode));
    const TCommodity* c = FRegistry.mGetCommByCode(ACode);
    if (idx < 0 || !c) return;
    // The count of current markers held is capped at 255 to fit one byte.
    const uint8_t held = uint8_t(std::min<size_t>(c->mCurrentMines.mMines.size(), 255));
    if (wire::buildCurrentMarkerRequest(FAskBuf, wire::makeExpand(0, FTag, 0, uint8_t(idx)), held,
                                        wire::toWireCode(ACode)))
        mSend();
}

void TDataService::onHistoryMine(const wire::Message& m)
{
    if (wire::expandByte2(m.expand()) != FTag) return;
    // The list position comes back in byte 0, matching how mAskHistoryMine and mAskCurMine packed
    // it.
    TCommodity* c = dynaListComm(wire::expandByte0(m.expand()));
    wire::HistoryMineAnswer a;
    if (!c || !wire::readHistoryMine(m, a)) return;
    c->mHistoryMineCrc = a.crc;
    for (size_t i = 0; i < a.markers.size(); ++i) {
        const TMINE_RECORD r = a.markers.at(i);
        const TDateTime day = std::floor(wire::wireTimeToDateTime(r.m_time));
        // Markers are grouped by calendar day. A new group starts whenever a marker's day differs
        // from the last group's. Groups are appended to, never cleared.
        if (c->mHistoryMines.empty() || c->mHistoryMines.back().mDate != day)
            c->mHistoryMines.push_back(TInfoMines{day, {}});
        c->mHistoryMines.back().mMines.push_back(TSingalInfoMine{r.m_type, r.m_id, r.m_title});
    }
}

void TDataService::onCurMine(const wire::Message& m)
{
    if (wire::expandByte2(m.expand()) != FTag) return;
    TCommodity* c = dynaListComm(wire::expandByte0(m.expand()));
    wire::CurMineAnswer a;
    if (!c || !wire::readCurMine(m, a)) return;
    // Records whether markers were held before this answer; only then is the K-line view redrawn.
    const bool held = !c->mCurrentMines.mMines.empty();
    TInfoMines cur;
    for (size_t i = 0; i < a.markers.size(); ++i) {
        const TMINE_RECORD r = a.markers.at(i);
        // The day comes from the first marker's time.
        if (i == 0) cur.mDate = std::floor(wire::wireTimeToDateTime(r.m_time));
        cur.mMines.push_back(TSingalInfoMine{r.m_type, r.m_id, r.m_title});
    }
    // The information service's mines of the day (reading addresses) stay
    // beside the server's, unless the answer has the same item.
    for (const TSingalInfoMine& old : c->mCurrentMines.mMines) {
        // Only held markers whose ID is a web address are candidates to keep.
        if (!old.mID.startsWith(QLatin1String("http://")) && !old.mID.startsWith(QLatin1String("https://"))) continue;
        const bool same = std::any_of(cur.mMines.begin(), cur.mMines.end(),
                                      [&](const TSingalInfoMine& x) { return x.mTitle == old.mTitle; });
        if (!same) cur.mMines.push_back(old);
    }
    // An empty answer keeps the previous day, so the kept web-address markers stay dated.
    if (a.markers.size() == 0) cur.mDate = c->mCurrentMines.mDate;
    c->mCurrentMines = std::move(cur);
    // The redraw is skipped when no markers were held before the answer.
    if (held) FDisplay->mDispKLineInfo(c, krtDynaOver);
}

// ---------------------------------------------------------------------------
// Whole exchanges (33004, 33024) and day statistics (33022, 33033)

void TDataService::mAskMktDynaInfo(uint16_t AExcPre)
{
    // Each exchange has its own stored checksum, sent with the request and replaced from the
    // answer. Other prefixes are ignored.
    uint32_t crc;
    if (AExcPre == wire::kPrefixSH) crc = mcSHMarketDynaCRC;
    else if (AExcPre == wire::kPrefixSZ) crc = mcSZMarketDynaCrc;
    else return;
    if (!wire::buildMarketDynaRequest(FAskBuf, AExcPre, crc)) return;
    // Counts outstanding whole-exchange asks, capped at 4. Both answer handlers count down and
    // show the data only at zero, so asking SH and SZ gives one display.
    FMarketAskCount = std::min(FMarketAskCount + 1, 4);
    mSend();
}

void TDataService::mAskMktCurStat(uint16_t AExcPre)
{
    uint32_t crc;
    if (AExcPre == wire::kPrefixSH) crc = mcSHMarketStatCRC;
    else if (AExcPre == wire::kPrefixSZ) crc = mcSZMarketStatCrc;
    else return;
    if (!wire::buildMarketDayStatRequest(FAskBuf, AExcPre, crc)) return;
    FMarketAskCount = std::min(FMarketAskCount + 1, 4);
    mSend();
}

void TDataService::onMktDyna(const wire::Message& m)
{
    wire::MktDynaAnswer a;
    if (!wire::readMktDynaInfo(m, a)) return;
    // The low 16 bits of the context carry the exchange prefix.
    const uint16_t prefix = uint16_t(m.expand());
    FMarketAskCount = std::max(FMarketAskCount - 1, 0);
    if (prefix == wire::kPrefixSH) mcSHMarketDynaCRC = a.crc;
    else if (prefix == wire::kPrefixSZ) mcSZMarketDynaCrc = a.crc;
    const int iExc = FRegistry.mGetExcIndex(prefix);
    const QList<TCommodity*>* list = FRegistry.mGetCommList(iExc);
    // Quotes are applied by position to the exchange's code list, but only once its code table is
    // no longer awaited. Extra quotes or extra securities are left alone.
    if (list && !FRegistry.mExcAwaiting(iExc)) {
        const size_t n = std::min(a.quotes.size(), size_t(list->size()));
        for (size_t i = 0; i < n; ++i) (*list)[qsizetype(i)]->mApplyDynaBytes(a.quotes.record(i), true, false);
    }
    if (FMarketAskCount == 0) FDisplay->mDispMktDyna();
}

void TDataService::onMktCurStat(const wire::Message& m)
{
    wire::MktCurStatAnswer a;
    if (!wire::readMktCurStat(m, a)) return;
    const uint16_t prefix = uint16_t(m.expand());
    FMarketAskCount = std::max(FMarketAskCount - 1, 0);
    if (prefix == wire::kPrefixSH) mcSHMarketStatCRC = a.crc;
    else if (prefix == wire::kPrefixSZ) mcSZMarketStatCrc = a.crc;
    const int iExc = FRegistry.mGetExcIndex(prefix);
    const QList<TCommodity*>* list = FRegistry.mGetCommList(iExc);
    if (list && !FRegistry.mExcAwaiting(iExc)) {
        const size_t n = std::min(a.stats.size(), size_t(list->size()));
        for (size_t i = 0; i < n; ++i) {
            TCommodity* c = (*list)[qsizetype(i)];
            const wire::DayStat s = a.stats.at(i);
            // Today's statistics go into slot 0, with the security's current amount as the total.
            c->mSetDayStat(0, toDayStat(s.buyRatios, s.sellRatios, c->mi64Amount()));
        }
    }
    if (FMarketAskCount == 0) FDisplay->mDispMktDyna();
}

void TDataService::mAskCommDayStat(TDataUtilType ADataType, const QString& ACode, int ADay)
{
    const TCommodity* c = FRegistry.mGetCommByCode(ACode);
    if (!c) return;
    uint32_t expand;
    if (ADataType == utPriceList) {
        // For list asks, the exchange is packed into bits 18-23 and the ID into the low word. For
        // example, exchange 3 and ID 100 give 3 × 262144 + 100 = 786532 above the kind bits.
        expand = wire::makeExpand(utPriceList) | uint32_t(c->miExc() & 0x3F) << 18 | c->mwID();
    } else {
        const int idx = int(FDynaCodeList.indexOf(ACode));
        if (idx < 0) return;
        // Otherwise the security must be in the quote list. The answer is matched by tag and
        // position under utStkFund.
        expand = wire::makeExpand(utStkFund, FTag, uint8_t(idx));
    }
    if (wire::buildDayStatRequest(FAskBuf, expand, ADay, wire::toWireCode(ACode))) mSend();
}

void TDataService::mAskCommMulDayStat(const QString& ACode, bool bFromList)
{
    const TCommodity* c = FRegistry.mGetCommByCode(ACode);
    if (!c) return;
    uint32_t expand;
    if (bFromList) {
        // Unlike the single-day form, the multi-day list form puts the exchange in byte 2.
        // dayStatTarget reads it back from there when multi is set.
        expand = wire::makeExpand(utPriceList, uint8_t(c->miExc())) | c->mwID();
    } else {
        const int idx = int(FDynaCodeList.indexOf(ACode));
        if (idx < 0) return;
        expand = wire::makeExpand(utStkFund, FTag, uint8_t(idx));
    }
    if (wire::buildMultiDayStatRequest(FAskBuf, expand, wire::toWireCode(ACode))) mSend();
}

namespace {
bool dayStatTarget(const TSecurityRegistry& reg, const QStringList& dyna, uint8_t tag, uint32_t e, bool multi,
                   TCommodity*& c)
{
    c = nullptr;
    // utStkFund answers resolve through the quote list and need the current tag. utPriceList
    // answers resolve by exchange and ID. Any other kind yields no target.
    if (wire::expandKind(e) == utStkFund) {
        if (wire::expandByte2(e) != tag) return false;
        const int idx = wire::expandByte1(e);
        if (idx >= dyna.size()) return false;
        c = reg.mGetCommByCode(dyna[idx]);
    } else if (wire::expandKind(e) == utPriceList) {
        // The exchange field depends on the form: byte 2 for multi-day answers, bits 18-23 for
        // single-day ones.
        const int exc = multi ? wire::expandByte2(e) : int((e >> 18) & 0x3F);
        c = reg.mGetCommByExcAndID(exc, wire::expandLowWord(e));
    }
    return c != nullptr;
}
}  // namespace

void TDataService::onCommDayStat(const wire::Message& m)
{
    TCommodity* c;
    if (!dayStatTarget(FRegistry, FDynaCodeList, FTag, m.expand(), false, c)) return;
    wire::DayStat s;
    if (!wire::readCommDayStat(m, s)) return;
    c->mSetDayStat(0, toDayStat(s.buyRatios, s.sellRatios, c->mi64Amount()));
    FDisplay->mDispFundInfo(c);
}

void TDataService::onMulDayStat(const wire::Message& m)
{
    TCommodity* c;
    if (!dayStatTarget(FRegistry, FDynaCodeList, FTag, m.expand(), true, c)) return;
    wire::MulDayStatAnswer a;
    if (!wire::readCommMulDayStat(m, a)) return;
    // At most three earlier days are stored, into slots 1-3; slot 0 is today.
    for (size_t i = 0; i < a.days.size() && i < 3; ++i) {
        const wire::MulDayStatEntry d = a.days.at(i);
        c->mSetDayStat(int(i) + 1, toDayStat(d.buyRatios, d.sellRatios, d.totalAmount));
    }
    // Today's statistics follow with the same context.
    const TDataUtilType kind = TDataUtilType(m.kind());
    // The single-day answer is decoded with the exchange in bits 18-23, so the list form repacks
    // the context instead of echoing the multi-day one.
    if (kind == utPriceList) {
        const uint32_t expand = wire::makeExpand(utPriceList) | uint32_t(c->miExc() & 0x3F) << 18 | c->mwID();
        if (wire::buildDayStatRequest(FAskBuf, expand, 1, wire::toWireCode(c->mstrFullCode()))) mSend();
    } else if (wire::buildDayStatRequest(FAskBuf, m.expand(), 1, wire::toWireCode(c->mstrFullCode()))) {
        mSend();
    }
}

// ---------------------------------------------------------------------------
// Index contribution (33029), short notices (33028), push cancel (33010)

void TDataService::mAskMktIndexOfUp(uint16_t m_wMarket, int miExc, uint8_t m_nDesc)
{
    if (wire::buildIndexOfUpRequest(FAskBuf, m_wMarket, uint32_t(miExc), m_nDesc)) mSend();
}

void TDataService::onIndexOfUp(const wire::Message& m)
{
    wire::MktIndexOfUpAnswer a;
    if (!wire::readMktIndexOfUp(m, a)) return;
    const int iExc = int(wire::indexOfUpExchange(m.expand()));
    FIndexOfUp.clear();
    // At most 15 entries are kept. Entries whose security is unknown still go in, with a null
    // security.
    for (size_t i = 0; i < a.entries.size() && i < 15; ++i) {
        const wire::IndexOfUpEntry x = a.entries.at(i);
        FIndexOfUp.append(TIndexOfUp{FRegistry.mGetCommByExcAndID(iExc, x.id), x.value});
    }
    FDisplay->mDispZSOffer();
}

void TDataService::mAskShortNotice(uint32_t APos, uint16_t ANum)
{
    if (wire::buildShortNoticeRequest(FAskBuf, APos, ANum)) mSend();
}

void TDataService::onShortNotice(const wire::Message& m)
{
    wire::ShortNoticeAnswer a;
    if (!wire::readShortNotice(m, a)) return;
    const size_t n = a.notices.size();
    // Only the last kMaxShortNotices entries of an answer are read.
    const size_t from = n > size_t(kMaxShortNotices) ? n - kMaxShortNotices : 0;
    for (size_t i = from; i < n; ++i) {
        const wire::ShortNoticeEntry x = a.notices.at(i);
        TShortNotice s;
        s.mwID = x.id;
        s.miExc = FRegistry.mGetExcIndex(x.market);
        if (const TCommodity* c = FRegistry.mGetCommByExcAndID(s.miExc, x.id)) s.mstrName = c->mstrName();
        s.m_time = x.time;
        s.mType = x.type;
        s.mcData = x.value;
        FShortNotices.append(s);
    }
    // The oldest notices are then trimmed from the front. For example, with a limit of 50, 40 held
    // and 30 new, the list reaches 70 and its first 20 are removed.
    if (FShortNotices.size() > kMaxShortNotices) FShortNotices.remove(0, FShortNotices.size() - kMaxShortNotices);
    FDisplay->mDispShortNotice();
}

void TDataService::mAskCancelPush(const QList<uint16_t>& CancelTypes)
{
    // The listed push types are sent in one cancel request; nothing is sent if the builder fails.
    if (wire::buildCancelPushRequest(FAskBuf, CancelTypes)) mSend();
}
