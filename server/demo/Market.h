// The demo market: securities, sets and plates generated from a seed, their
// day history, today's minute path and trades, live quotes at any second,
// and the files of the start-up synchronisation.
//
// Every number comes from a deterministic draw keyed by (seed, security,
// day, minute): history, today's path and the trades of a minute can each be
// regenerated alone and agree with one another. Today's day bar is fixed in
// advance and revealed along the clock, so today's trend, trades, minute bars
// and day bar always add up to the same figures.
#pragma once

#include "Calendar.h"

#include "model/CommodityRecords.h"
#include "protocol/WireRecords.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace demo {

class NameBook;
class Rng;

enum ExchangeIndex : uint8_t { kExcSH = 0, kExcSZ = 1, kExcPlate = 2, kExcFuture = 3, kExcCount = 4 };
uint16_t exchangePrefix(int exc);
int exchangeOfPrefix(uint16_t prefix);   // -1 when unknown

struct Security {
    int gid = 0;                  // position in Market::securities()
    uint8_t exc = 0;
    uint16_t id = 0;              // position in the exchange's code table
    QByteArray code;              // without prefix
    QString name;
    QByteArray pinyin;
    uint8_t type = 0;             // TCommodityType ordinal
    uint8_t prec = 2;
    uint16_t volUnit = 100;
    int64_t totalShares = 0;      // in lots (volUnit shares)
    int64_t floatShares = 0;
    double limitPct = 0;          // 0 = no price limit
    bool st = false;
    int industry = -1;            // industry plate (position in its class)
    std::vector<int> plates;      // plate numbers (Market::plates())
    std::vector<int> members;     // indexes and plates: member gids
    double basePrice = 10;
    double vol = 0.02;            // daily volatility
    double beta = 1;
    double turnover = 0.01;       // usual share of floating shares traded a day
    double lotValue = 0;          // indexes and plates: yuan per lot of their volume
    uint64_t seed = 0;

    // Day-start fields (set for the trading day shown).
    uint32_t lastClose = 0, upLimit = 0, downLimit = 0;
    uint32_t close7 = 0, close30 = 0, close365 = 0;
    int64_t avgMinuteVol = 1;     // mean volume per minute over the last five days

    bool isIndex() const { return type == 0; }
    QByteArray fullCode() const;
};

// One bar of the day history (prices scaled by the security's precision).
struct DayBar {
    uint32_t open = 0, high = 0, low = 0, close = 0;
    uint32_t ref = 0;             // last close, ex-rights adjusted when an event falls on the day
    int64_t volume = 0;           // lots
    int64_t amount = 0;           // yuan
};

// One ex-rights event.
struct PowerEvent {
    int day = 0;                  // day number (Market::days())
    float give = 0, pei = 0, peiPrice = 0, profit = 0;
};

// One trade; slot 0 holds the opening match at 09:25:00.
struct Tick {
    int sec = 0;                  // clock second of the day
    uint32_t price = 0;
    int64_t volume = 0;
    int64_t amount = 0;
    int8_t side = 1;              // +1 buyer-initiated, -1 seller-initiated
};

// A day's minute path: close and volume per slot (the trades of a slot are
// drawn from it, see Market::slotTicks).
struct DayPath {
    std::array<uint32_t, kSlots> close{};
    std::array<int64_t, kSlots> volume{};
};

// One slot of today, cumulative from the open.
struct SlotState {
    uint32_t close = 0;
    uint32_t high = 0;            // running high / low from the open
    uint32_t low = 0;
    uint32_t ticks = 0;           // trades so far (position of the next trade)
    int64_t volume = 0;
    int64_t amount = 0;
    int64_t inner = 0;
    uint16_t lastSec = 0;         // second of the last trade so far
    int8_t lastSide = 1;
    uint32_t lastVolume = 0;      // volume of the last trade so far
};

// A quote at one moment.
struct Quote {
    uint32_t time = 0;
    uint32_t open = 0, high = 0, low = 0, last = 0;
    int64_t volume = 0, amount = 0, inner = 0;
    int64_t lastVolume = 0;
    int8_t lastSide = 0;
    uint32_t tradeCount = 0;
    uint32_t price5 = 0;          // price five minutes earlier (rise speed)
    std::array<uint32_t, 5> bidPrice{}, bidVol{}, askPrice{}, askVol{};
    // Indexes: members rising, falling, unchanged.
    uint16_t rise = 0, fall = 0, flat = 0;
};

// Security set of the classification.
struct SetDef {
    uint32_t id = 0;
    QString name;
    uint8_t cls = 1;              // TCommodityType ordinal
    int mode = 0;                 // 3 = plate class
    QString area, group;
    int plateClass = -1;          // plate classes: 0 industry, 1 concept, 2 region
    std::vector<int> members;     // gids, in code order (empty for plate classes)
};

struct Plate {
    int cls = 0;                  // plate class
    int pos = 0;                  // position within the class
    int gid = 0;                  // its B$ security
    std::vector<int> members;
};

struct GeneratedFile {
    QByteArray content;
    uint32_t crc = 1;
    uint32_t version = 1;
};

struct MarketOptions {
    uint64_t seed = 20240601;
    int securities = 4200;
};

class Market {
public:
    explicit Market(const MarketOptions& opt);

    // (Re)builds the day-start state for the trading day `today`: history,
    // closes, limits, today's path and trades, and the files. The first call
    // fixes the history window. `round` counts the starts of the same day
    // by a looping replay: the code tables then get new CRCs, so that a
    // terminal that re-initialises reloads them and clears its series.
    void startDay(const QDate& today, uint32_t round = 0);
    QDate today() const { return days_.empty() ? QDate() : days_.back(); }
    uint64_t seed() const { return opt_.seed; }

    // Reveal the market up to a clock second of today (15:00 = closed).
    void setSecond(int sec);
    int second() const { return sec_; }

    const std::vector<Security>& securities() const { return secs_; }
    const std::vector<int>& exchange(int exc) const { return byExc_[size_t(exc)]; }
    const Security* find(uint16_t prefix, QByteArrayView code) const;
    const Security* byExcId(int exc, uint16_t id) const;
    const std::vector<SetDef>& sets() const { return sets_; }
    const SetDef* setById(uint32_t id) const;
    const std::vector<Plate>& plates() const { return plates_; }
    const Plate* plateAt(int cls, int pos) const;
    std::vector<int> plateClassMembers(int cls) const;   // gids of the class's plates
    uint32_t plateClassSetId(int cls) const;
    const std::vector<QDate>& days() const { return days_; }
    int todayIndex() const { return int(days_.size()) - 1; }

    // Quotes.
    const Quote& quote(int gid) const;                      // at the current second
    TDYNA_RECORD dynaRecord(int gid) const;
    // Snapshot generation counter: changes whenever quotes may have changed.
    uint64_t generation() const { return generation_; }
    // Pins a security's latest price (scaled by its precision) whatever the
    // clock says, and with volume >= 0 its day volume too, so that its change
    // and turnover follow; price 0 unpins. Kept across seconds and days.
    void pinPrice(int gid, uint32_t price, int64_t volume = -1);

    // History.
    // Bars of every day up to today (today's as planned for the whole day;
    // todayBar() gives it as revealed so far).
    std::shared_ptr<const std::vector<DayBar>> dayBars(int gid) const;
    DayBar todayBar(int gid) const;
    const std::vector<PowerEvent>& powers(int gid) const;
    // Minute path of day `day` (days_ index) and the trades of one slot.
    DayPath dayPath(int gid, int day) const;
    std::vector<Tick> slotTicks(int gid, int day, int slot, const DayPath& path) const;
    std::vector<Tick> slotTicks(int gid, int day, int slot, const DayPath& path, const DayBar& bar) const;
    // Today's trades up to the current second, in time order.
    std::vector<Tick> todayTicks(int gid) const;
    // Trend records of day `back` trading days before today (0 = today).
    std::vector<TMIN_RECORD> trend(int gid, int back, uint32_t* firstTime) const;
    std::vector<TMIN_RECORD> companionTrend(int indexGid, int back) const;
    // Bars of a period: 0 1min, 1 5min, 2 15min, 3 30min, 4 60min, 5 240min,
    // 7 day, 8 week, 9 month; oldest first. Each intraday period reaches
    // back far enough for kIntradayBars bars (from the trades of each day).
    static constexpr int kIntradayBars = 2000;
    std::vector<TKLINE_RECORD> bars(int gid, int period) const;
    // Opening call-auction records (09:15-09:25) of today as far as revealed.
    std::vector<Tick> auctionTicks(int gid) const;
    // Day statistics (per mille order ratios) of day `back` days before today.
    TSTKDayStat dayStat(int gid, int back) const;
    // The statistic of the `sessions` days before today together: amounts
    // summed, ratios weighted by amount (the earlier-day entries of 33033).
    TSTKDayStat periodStat(int gid, int sessions) const;
    // Short notices of today up to the current second.
    struct ShortNotice { int gid; uint8_t type; uint16_t hhmm; uint32_t value; int sec; };
    const std::vector<ShortNotice>& shortNotices() const { return notices_; }
    // Information markers of a security: history (older days) and today.
    std::vector<TMINE_RECORD> markers(int gid, bool today) const;

    // Files.
    const GeneratedFile& classDict() const { return classDict_; }
    const GeneratedFile& marketBase() const { return marketBase_; }
    const GeneratedFile& codeTable(int exc) const { return codeTables_[size_t(exc)]; }
    const GeneratedFile* fileByName(const QString& name) const;   // "full.FIN", "full.PWR", "rollinfo.txt"
    // Gives a file new content (and so a new CRC): "classdict.xml",
    // "full.FIN", "full.PWR", "rollinfo.txt". False for other names.
    bool touchFile(const QString& name);

    static uint32_t crc32(QByteArrayView data);   // never 0
    static uint16_t crc16(QByteArrayView data);   // never 0

private:
    class CodeBook;
    // The universe, step by step (MarketUniverse.cpp).
    void generateUniverse();
    void addSecurity(std::vector<Security>& all, Security s) const;
    void addIndexes(std::vector<Security>& all, CodeBook& codes) const;
    void addPlates(std::vector<Security>& all, Rng& rng);
    void addStocks(std::vector<Security>& all, Rng& rng, CodeBook& codes, NameBook& names, int count) const;
    void addFunds(std::vector<Security>& all, Rng& rng, CodeBook& codes, NameBook& names, int count) const;
    void addFutures(std::vector<Security>& all) const;
    void addBonds(std::vector<Security>& all, Rng& rng, CodeBook& codes, NameBook& names, int count) const;
    void indexSecurities(std::vector<Security> all);
    void assignPlateMembers();
    void assignIndexMembers();
    void setUsualIndexVolumes();
    void buildSets();

    void walkAll();
    void walkSecurity(const Security& s, std::vector<DayBar>& out, std::vector<PowerEvent>* events) const;
    void genSlotTicks(const Security& s, int day, int slot, uint32_t prev, uint32_t close, int64_t vol,
                      const DayBar& bar, std::vector<Tick>& out) const;
    DayPath pathFor(const Security& s, int day, const DayBar& bar) const;
    int64_t dayAmountFromTicks(const Security& s, int day, const DayBar& bar) const;
    void buildToday(int gid);
    void buildFiles();
    QByteArray buildFinance() const;
    QByteArray buildPower() const;
    QByteArray buildRoll() const;
    QByteArray buildClassDict() const;
    void refreshSnapshot();
    Quote quoteAt(int gid, int sec) const;
    void addBook(const Security& s, Quote& q) const;
    std::vector<TKLINE_RECORD> intradayBars(int gid, int minutes) const;
    void computeNotices();

    MarketOptions opt_;
    std::vector<Security> secs_;
    std::array<std::vector<int>, kExcCount> byExc_;
    QHash<QByteArray, int> byFullCode_;
    std::vector<SetDef> sets_;
    std::vector<Plate> plates_;
    std::vector<QDate> days_;
    int windowStart_ = -1;        // first day whose amounts come from trades
    std::vector<double> mktFactor_;
    std::vector<std::vector<PowerEvent>> powers_;
    std::vector<std::vector<SlotState>> todaySlots_;   // per gid, kSlots
    std::vector<DayBar> todayPlan_;                    // today's bar as planned
    std::vector<Quote> snapshot_;
    struct Pin { uint32_t price; int64_t volume; };
    std::unordered_map<int, Pin> pins_;
    int sec_ = kAfternoonClose;
    uint32_t round_ = 0;
    uint64_t generation_ = 1;
    std::vector<ShortNotice> notices_;
    std::vector<ShortNotice> allNotices_;

    // History cache (most recently used last).
    mutable std::list<std::pair<int, std::shared_ptr<const std::vector<DayBar>>>> histCache_;

    GeneratedFile classDict_, marketBase_, finance_, power_, roll_;
    std::array<GeneratedFile, kExcCount> codeTables_;
    std::unordered_map<std::string, int> touch_;
};

}  // namespace demo
