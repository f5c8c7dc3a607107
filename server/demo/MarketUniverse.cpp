// The securities of the demo market and their sets: indexes, plates, stocks
// board by board, funds and bonds, their code-table order, plate and index
// members, and the security sets of the classification.
#include "Market.h"

#include "Names.h"
#include "Rng.h"

#include "model/CommodityTypes.h"
#include "protocol/WireCodec.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Describes one fixed index: its exchange, six-digit code, display name and initials, and its
// level in points, which addIndexes scales by 100 into a two-decimal base price (3100 becomes
// 310000).
struct IndexDef {
    int exc;
    const char* code;
    const char* name;
    const char* py;
    double level;
};

// SH000300 and SZ399300 share a name and level, and assignIndexMembers gives both the same 300
// stocks, so the pair is one index listed on both exchanges.
const IndexDef kIndexes[] = {
    {kExcSH, "000001", "上证指数", "SZZS", 3100},  {kExcSH, "000002", "A股指数", "AGZS", 3250},
    {kExcSH, "000003", "B股指数", "BGZS", 260},    {kExcSH, "000009", "上证380", "SZ380", 5200},
    {kExcSH, "000010", "上证180", "SZ180", 8700},  {kExcSH, "000016", "上证50", "SZ50", 2600},
    {kExcSH, "000300", "沪深300", "HS300", 3700},  {kExcSH, "000688", "科创50", "KC50", 950},
    {kExcSH, "000905", "中证500", "ZZ500", 5600},  {kExcSZ, "399001", "深证成指", "SZCZ", 9800},
    {kExcSZ, "399003", "成份B指", "CFBZ", 5400},   {kExcSZ, "399004", "深证100R", "SZ100R", 5900},
    {kExcSZ, "399005", "中小100", "ZX100", 6300},  {kExcSZ, "399006", "创业板指", "CYBZ", 1950},
    {kExcSZ, "399106", "深证综指", "SZZZ", 1900},  {kExcSZ, "399300", "沪深300", "HS300", 3700},
};

// One stock board: its stocks take codes counting up from base, a limit below 0.15 marks it as a
// main board for the ST, volatility and cap rules in addStocks, and price is in yuan before
// scaling.
struct Board {
    int exc;
    int base;          // first code number
    double share;      // share of the stocks
    double limit;
    double price;      // typical price
};

// The shares need not sum to exactly one: every board but the last gets a rounded share of the
// stock count, and the last takes whatever remains, never below zero.
const Board kBoards[] = {
    {kExcSH, 600000, 0.15, 0.10, 11}, {kExcSH, 601000, 0.07, 0.10, 9},  {kExcSH, 603000, 0.12, 0.10, 18},
    {kExcSH, 605000, 0.03, 0.10, 20}, {kExcSH, 688000, 0.11, 0.20, 35}, {kExcSZ, 1, 0.10, 0.10, 10},
    {kExcSZ, 1200, 0.02, 0.10, 22},   {kExcSZ, 2001, 0.19, 0.10, 13},   {kExcSZ, 3001, 0.02, 0.10, 25},
    {kExcSZ, 300001, 0.17, 0.20, 24}, {kExcSZ, 301001, 0.03, 0.20, 40},
};

// The futures exchange (SF): four sets of a few contracts each; the first
// is the index future the overview page shows.
struct FutureDef {
    // Index into kFutureSets, and so into the futures sets 31 to 34 that buildSets makes; set 0
    // becomes ctFTR_IDX with a ten percent limit, the rest ctFUTURE with six percent.
    int set;            // 0 中金期指, 1 上海期货, 2 大连期货, 3 郑州期货
    const char* code;
    const char* name;
    const char* py;
    double price;
};

const FutureDef kFutures[] = {
    {0, "IF0001", "沪深主连", "HSZL", 3710},  {0, "IH0001", "上证主连", "SZZL", 2610},
    {0, "IC0001", "中证主连", "ZZZL", 5620},  {0, "IM0001", "中证千连", "ZZQL", 6100},
    {1, "CU0001", "沪铜主连", "HTZL", 71000}, {1, "AL0001", "沪铝主连", "HLZL", 19000},
    {1, "AU0001", "沪金主连", "HJZL", 480},   {1, "RB0001", "螺纹主连", "LWZL", 3500},
    {2, "M0001", "豆粕主连", "DPZL", 3100},   {2, "C0001", "玉米主连", "YMZL", 2400},
    {2, "I0001", "铁矿主连", "TKZL", 800},    {2, "P0001", "棕榈主连", "ZLZL", 7600},
    {3, "SR0001", "白糖主连", "BTZL", 6200},  {3, "CF0001", "棉花主连", "MHZL", 15000},
    {3, "TA0001", "PTA主连", "PTAZL", 5800},  {3, "MA0001", "甲醇主连", "JCZL", 2500},
};
// Names of sets 31 to 34 in buildSets, in the same order as FutureDef::set.
const char* const kFutureSets[4] = {"中金期指", "上海期货", "大连期货", "郑州期货"};

// Plate codes: "BK" and a number from the class's base on.
constexpr int kPlateCodeBase[3] = {1000, 2000, 3000};

// Zero-pads a code number to six digits, so SZ board base 1 yields "000001"; a number with more
// digits is returned whole.
QByteArray code6(int n) { return QByteArray::number(n).rightJustified(6, '0'); }

}  // namespace

// Codes handed out so far, per exchange: a generator whose next code is
// taken moves on to the first free one, so each code is listed once.
class Market::CodeBook {
public:
    // Probes upward from the requested number past every code already used on that exchange; with
    // 600000 and 600001 taken, take(SH, 600000) returns "600002".
    QByteArray take(int exc, int from)
    {
        int n = from;
        while (used_[size_t(exc)].contains(n)) ++n;
        used_[size_t(exc)].insert(n);
        return code6(n);
    }
    // Reserves a fixed code without probing, so the later generators step over it; as the sets are
    // per exchange, SH 000001 and SZ 000001 can both exist.
    void take(int exc, const QByteArray& code) { used_[size_t(exc)].insert(code.toInt()); }

private:
    // One set of used code numbers per exchange; exc must be below kExcCount.
    std::array<QSet<int>, kExcCount> used_;
};

Market::Market(const MarketOptions& opt) : opt_(opt)
{
    // Clamps the requested count to 300..30000 before anything is generated; the fixed indexes,
    // plates and futures come on top of the generated part only in part, see generateUniverse.
    if (opt_.securities < 300) opt_.securities = 300;
    if (opt_.securities > 30000) opt_.securities = 30000;
    // Must come first: buildSets filters the indexed secs_ and the plates' member lists that
    // generation fills.
    generateUniverse();
    buildSets();
}

void Market::generateUniverse()
{
    // One generator for the whole universe, so the order of the add calls below fixes which draws
    // each security gets; adding a plate shifts every stock after it.
    Rng rng(hashOf(opt_.seed, 0x0A11));
    std::vector<Security> all;
    CodeBook codes;
    NameBook names;
    // Indexes run first so their codes are reserved before stocks, funds and bonds probe for free
    // ones.
    addIndexes(all, codes);
    addPlates(all, rng);
    // Indexes and plates: with 16 indexes and 99 plates this is 115, so a request of 300 leaves
    // rest 185, giving 9 funds, 9 bonds and 167 stocks.
    const int fixedCount = int(all.size());
    const int rest = std::max(100, opt_.securities - fixedCount);
    const int nFunds = rest * 5 / 100;
    const int nBonds = rest * 5 / 100;
    addStocks(all, rng, codes, names, rest - nFunds - nBonds);
    addFunds(all, rng, codes, names, nFunds);
    addBonds(all, rng, codes, names, nBonds);
    // Futures draw nothing from rng and are not counted in rest, so they add their entries beyond
    // the requested total.
    addFutures(all);
    // Assigns gids and resolves plate gids; the member steps after it store gids, so they must
    // follow it.
    indexSecurities(std::move(all));
    assignPlateMembers();
    assignIndexMembers();
    // Last, because it sums the plate and index members filled by the two steps before.
    setUsualIndexVolumes();
}

namespace {

// Some stocks of every size and a few heavily traded ones, so that each
// share-count band and turnover band of the terminal's screener has members.
// Keyed by the code alone: no draw of the market's generator is added.
void spreadForScreener(Security& s)
{
    // Hashing exchange and code rather than drawing from rng keeps each stock's band fixed
    // whatever else is generated; about one stock in eight is resized and one in eight made busy.
    const uint64_t pick = hashOf(uint64_t(s.exc), uint64_t(s.code.toLongLong()), 0x5A11);
    static constexpr double kShareBands[][2] = {
        {0.3e7, 0.95e7}, {1.05e7, 1.95e7}, {2.1e7, 4.9e7}, {5.1e7, 7.9e7}, {8.1e7, 9.9e7}};
    // Bits above 24 of the hash give a fraction 0.000..0.999, taken from different bits than the
    // mod-8 choice and the band choice.
    const double frac = double((pick >> 24) % 1000) / 1000.0;
    if (pick % 8 == 0) {
        const auto& b = kShareBands[(pick / 8) % 5];
        // The band is in shares and totalShares is in lots, hence the division by volUnit, which
        // addStocks sets beforehand: band 1.05e7..1.95e7 at frac 0.5 gives 1.5e7 shares, 150000
        // lots.
        s.totalShares = std::max<int64_t>(1, int64_t((b[0] + (b[1] - b[0]) * frac) / s.volUnit));
        s.floatShares = s.totalShares;
    } else if (pick % 8 == 1) {
        // A daily turnover of 20 to 60 percent against the usual 0.4 to 3.5 percent puts these
        // stocks in the screener's high-turnover bands.
        s.turnover = 0.2 + 0.4 * frac;
    }
}

}  // namespace

void Market::addSecurity(std::vector<Security>& all, Security s) const
{
    // Plate codes carry letters: their number alone keys the draws.
    const QByteArray digits = s.exc == kExcPlate ? s.code.mid(2) : s.code;
    // The seed depends on the options seed, exchange, code digits and type only, so a security
    // keeps its price path when others are added; toLongLong on "BK1000" would fail and give every
    // plate zero, hence the stripped digits.
    s.seed = hashOf(opt_.seed, uint64_t(s.exc), uint64_t(digits.toLongLong()) + (uint64_t(s.type) << 40));
    all.push_back(std::move(s));
}

void Market::addIndexes(std::vector<Security>& all, CodeBook& codes) const
{
    for (const IndexDef& d : kIndexes) {
        Security s;
        s.exc = uint8_t(d.exc);
        s.code = d.code;
        // Reserving the code keeps fund and bond codes, which are probed on the same exchanges,
        // from landing on an index.
        codes.take(d.exc, s.code);
        s.name = QString::fromUtf8(d.name);
        s.pinyin = d.py;
        s.type = ctINDEX;
        s.prec = 2;
        s.basePrice = d.level * 100;
        s.vol = 0.011;
        s.beta = 1;
        s.turnover = 0;
        s.totalShares = 0;
        addSecurity(all, s);
    }
}

// Plates are appended to plates_ class by class in word order; plateNo in assignPlateMembers
// relies on that order to turn a class and position into an index.
void Market::addPlates(std::vector<Security>& all, Rng& rng)
{
    // The plate market (B$): industry, concept and region classes.
    for (int cls = 0; cls < 3; ++cls) {
        int n = 0;
        const NameWord* words = cls == 0 ? industryWords(&n) : cls == 1 ? conceptWords(&n) : regionWords(&n);
        for (int pos = 0; pos < n; ++pos) {
            Security s;
            s.exc = kExcPlate;
            // Code is BK plus the class base and position padded to four digits: concept position
            // 5 gives "BK2005".
            s.code = "BK" + QByteArray::number(kPlateCodeBase[cls] + pos).rightJustified(4, '0');
            s.name = QString::fromUtf8(words[pos].text);
            s.pinyin = words[pos].initials;
            if (cls == 0) {
                s.name += QStringLiteral("行业");
                s.pinyin += "HY";
            }
            s.type = ctINDEX;
            s.prec = 2;
            // One draw per plate, a level between 700 and 1300 points at two decimals.
            s.basePrice = 100000 * (0.7 + 0.6 * rng.uniform());
            s.vol = 0.014;
            // For industry plates the position equals the industry number a stock carries, so a
            // stock's industry picks its industry plate directly.
            s.industry = cls == 0 ? pos : -1;
            addSecurity(all, s);
            Plate p;
            p.cls = cls;
            p.pos = pos;
            plates_.push_back(p);
        }
    }
}

void Market::addStocks(std::vector<Security>& all, Rng& rng, CodeBook& codes, NameBook& names, int nStocks) const
{
    int nInd = 0;
    const NameWord* ind = industryWords(&nInd);
    int given = 0;
    for (size_t b = 0; b < std::size(kBoards); ++b) {
        const Board& bd = kBoards[b];
        // Example with 167 stocks: the first board gets lround(25.05) = 25; the min against the
        // remainder keeps the running total from passing nStocks.
        int n = (b + 1 == std::size(kBoards)) ? nStocks - given : int(std::lround(nStocks * bd.share));
        n = std::max(0, std::min(n, nStocks - given));
        given += n;
        int codeNo = bd.base;
        // Spreads a board's codes over roughly 990 numbers: with 100 stocks the step is 9 and each
        // next code moves on by 1 to 9.
        const int step = std::max(1, 990 / std::max(1, n));
        for (int i = 0; i < n; ++i) {
            Security s;
            s.exc = uint8_t(bd.exc);
            s.code = codes.take(bd.exc, codeNo);
            // Steps from the code actually taken, which may have been bumped past a used one, so
            // codes keep increasing.
            codeNo = s.code.toInt() + (step > 1 ? 1 + int(rng.below(uint32_t(step))) : 1);
            GeneratedName gn;
            // Up to 40 random names; if all are taken, NameBook composes a distinct one while the
            // drawn industry is kept, so the stock stays in that industry.
            for (int tries = 0; tries < 40; ++tries) {
                gn = companyName(rng);
                if (!names.taken(gn.name)) break;
            }
            if (names.taken(gn.name)) {
                const int industry = gn.industry;
                gn = names.distinct(gn.brand, QString::fromUtf8(ind[industry].text), ind[industry].initials);
                gn.industry = industry;
            } else {
                names.take(gn.name);
            }
            s.name = gn.name;
            s.pinyin = gn.pinyin;
            s.industry = gn.industry;
            s.type = ctSTOCK;
            s.prec = 2;
            s.volUnit = 100;
            s.limitPct = bd.limit;
            const bool mainBoard = bd.limit < 0.15;
            // Only main-board stocks become ST, about 3.5 percent of them, with a five percent
            // limit.
            if (mainBoard && rng.chance(0.035)) {
                s.st = true;
                s.limitPct = 0.05;
                const bool star = rng.chance(0.4);
                const QString mark = star ? QStringLiteral("*ST") : QStringLiteral("ST");
                // The short form of the name, longer when another has it.
                int keep = 2;
                while (keep < gn.name.size() && names.taken(mark + gn.name.left(keep))) ++keep;
                s.name = mark + gn.name.left(keep);
                s.pinyin = mark.toLatin1() + gn.pinyin.left(keep);
                names.take(s.name);
            }
            // Lognormal around the board's typical price, ST stocks at 0.3 of it, then clamped to
            // 1.5..900 yuan and stored in hundredths.
            s.basePrice = bd.price * std::exp(0.55 * fastNormal(rng)) * (s.st ? 0.3 : 1.0);
            s.basePrice = std::clamp(s.basePrice, 1.5, 900.0) * 100;
            // Market cap in yuan, lognormal around 8e9; boards with a 20 percent limit get 0.7 of
            // it.
            double cap = std::exp(std::log(8e9) + 1.0 * fastNormal(rng));        // yuan
            if (!mainBoard) cap *= 0.7;
            // Cap over price gives shares, over 100 gives lots: 8e9 at 10 yuan is 8e8 shares, 8e6
            // lots, with 100000 lots as the floor.
            s.totalShares = std::max<int64_t>(100000, int64_t(cap / (s.basePrice / 100.0) / 100.0));
            s.floatShares = int64_t(double(s.totalShares) * rng.uniform(0.55, 1.0));
            s.vol = rng.uniform(0.016, 0.032) * (mainBoard ? 1.0 : 1.3);
            s.beta = rng.uniform(0.6, 1.4);
            s.turnover = rng.uniform(0.004, 0.035);
            // Runs after volUnit and the random share counts are set, since it may overwrite share
            // counts and turnover.
            spreadForScreener(s);
            addSecurity(all, s);
        }
    }
}

void Market::addFunds(std::vector<Security>& all, Rng& rng, CodeBook& codes, NameBook& names, int nFunds) const
{
    // Exchange-traded funds and listed open-ended funds, three decimals.
    int nInd = 0, nBr = 0;
    const NameWord* ind = industryWords(&nInd);
    // Called for its count only: fund brands are limited to the first 40.
    brandWords(&nBr);
    for (int i = 0; i < nFunds; ++i) {
        Security s;
        // Funds alternate SH and SZ; SZ funds with i % 6 == 1 (i = 1, 7, 13, ...) are LOFs, about
        // one in six funds.
        const bool sh = i % 2 == 0;
        s.exc = sh ? kExcSH : kExcSZ;
        const bool lof = !sh && i % 6 == 1;
        // Starting codes grow with i; CodeBook bumps a code that is already used.
        s.code = codes.take(s.exc, sh ? 510010 + i * 3 : (lof ? 160105 + i * 2 : 159801 + i * 2));
        const NameWord& w = ind[rng.below(uint32_t(nInd))];
        const int brand = int(rng.below(uint32_t(std::min(nBr, 40))));
        const QString tail = QString::fromUtf8(w.text) + (lof ? QStringLiteral("LOF") : QStringLiteral("ETF"));
        const QByteArray tailPy = QByteArray(w.initials) + (lof ? "LOF" : "ETF");
        const GeneratedName gn = names.distinct(brand, tail, tailPy);
        s.name = gn.name;
        s.pinyin = gn.pinyin;
        s.type = lof ? ctLOF : ctETF;
        s.prec = 3;
        s.volUnit = 100;
        s.limitPct = 0.10;
        // Three decimals, so prices of 0.6..4.5 yuan are stored times 1000.
        s.basePrice = rng.uniform(0.6, 4.5) * 1000;
        s.totalShares = int64_t(rng.uniform(2e6, 6e7));
        s.floatShares = s.totalShares;
        s.vol = rng.uniform(0.008, 0.016);
        s.beta = rng.uniform(0.8, 1.1);
        s.turnover = rng.uniform(0.01, 0.06);
        addSecurity(all, s);
    }
}

void Market::addBonds(std::vector<Security>& all, Rng& rng, CodeBook& codes, NameBook& names, int nBonds) const
{
    // Treasuries and convertibles, three decimals, ten per lot.
    int nBr = 0;
    brandWords(&nBr);
    for (int i = 0; i < nBonds; ++i) {
        Security s;
        const bool sh = i % 2 == 0;
        s.exc = sh ? kExcSH : kExcSZ;
        // Two of every three bonds are convertibles; i = 0, 3, 6, ... are treasuries.
        const bool conv = i % 3 != 0;
        if (conv) {
            s.code = codes.take(s.exc, sh ? 113001 + i : 123001 + i);
            const GeneratedName gn = names.distinct(int(rng.below(uint32_t(nBr))), QStringLiteral("转债"), "ZZ");
            s.name = gn.name;
            s.pinyin = gn.pinyin;
            s.type = ctCOV_BOND;
            // A convertible trades at 100 to 160 yuan, stored at three decimals.
            s.basePrice = rng.uniform(100, 160) * 1000;
            s.vol = rng.uniform(0.008, 0.02);
            s.limitPct = 0.20;
        } else {
            s.code = codes.take(s.exc, sh ? 19001 + i : 101001 + i);
            // Treasury names are built from a year of 20..25 and an issue number of 1..30.
            int year = 20 + int(rng.below(6));
            int no = 1 + int(rng.below(30));
            // Issue numbers run on within the year, then into the next year.
            auto nameOf = [&] { return QStringLiteral("国债%1%2").arg(year).arg(no, 2, 10, QChar('0')); };
            while (names.taken(nameOf())) {
                if (++no > 99) {
                    no = 1;
                    // Past issue 99 the year moves on, and year 99 wraps to 1.
                    year = year % 99 + 1;
                }
            }
            s.name = nameOf();
            names.take(s.name);
            // The pinyin pads year and issue to two digits each, so 国债2307 becomes "GZ2307".
            s.pinyin = "GZ" + QByteArray::number(year).rightJustified(2, '0') + QByteArray::number(no).rightJustified(2, '0');
            s.type = ctBOND;
            s.basePrice = rng.uniform(98, 104) * 1000;
            s.vol = 0.0015;
            s.limitPct = 0.10;
        }
        s.prec = 3;
        s.volUnit = 10;
        s.totalShares = int64_t(rng.uniform(1e5, 5e6));
        s.floatShares = s.totalShares;
        s.beta = 0.1;
        s.turnover = rng.uniform(0.002, 0.03);
        addSecurity(all, s);
    }
}

// Futures take no CodeBook code and skip addSecurity because their codes carry letters; the seed
// is built here instead.
void Market::addFutures(std::vector<Security>& all) const
{
    // Keyed by the code alone: no draw of the market's generator is added.
    for (const FutureDef& d : kFutures) {
        Security s;
        s.exc = kExcFuture;
        s.code = d.code;
        s.name = QString::fromUtf8(d.name);
        s.pinyin = d.py;
        s.type = d.set == 0 ? ctFTR_IDX : ctFUTURE;
        s.prec = 2;
        s.volUnit = 1;
        s.basePrice = d.price * 100;
        s.limitPct = d.set == 0 ? 0.10 : 0.06;
        s.vol = 0.012;
        s.beta = 1;
        s.totalShares = 400000;
        s.floatShares = 400000;
        s.turnover = 0.3;
        uint64_t key = 0;
        // Folds every character into the key with multiplier 131, so codes such as "IF0001" and
        // "IH0001" differ where toLongLong would fail on the letters.
        for (char ch : s.code) key = key * 131 + uint8_t(ch);
        s.seed = hashOf(opt_.seed, uint64_t(kExcFuture), key + (uint64_t(s.type) << 40));
        all.push_back(std::move(s));
    }
}

void Market::indexSecurities(std::vector<Security> all)
{
    // Code-table order: by code within each exchange.
    std::stable_sort(all.begin(), all.end(), [](const Security& a, const Security& b) {
        if (a.exc != b.exc) return a.exc < b.exc;
        return a.code < b.code;
    });
    secs_ = std::move(all);
    for (auto& v : byExc_) v.clear();
    byFullCode_.clear();
    for (size_t g = 0; g < secs_.size(); ++g) {
        Security& s = secs_[g];
        // gid is the position in secs_ and id the position within the exchange, both valid only
        // after this sort.
        s.gid = int(g);
        s.id = uint16_t(byExc_[s.exc].size());
        byExc_[s.exc].push_back(s.gid);
        byFullCode_.insert(s.fullCode(), s.gid);
    }
    for (Plate& p : plates_) {
        const QByteArray code = "B$BK" + QByteArray::number(kPlateCodeBase[p.cls] + p.pos).rightJustified(4, '0');
        // Plates were recorded before any gid existed, so their gids are looked up here by full
        // code; a plate not found gets -1 and is skipped later.
        p.gid = byFullCode_.value(code, -1);
    }
}

void Market::assignPlateMembers()
{
    // Each stock is in its industry plate, up to three concept plates and
    // one region plate.
    int nInd = 0, nCon = 0, nReg = 0;
    industryWords(&nInd);
    conceptWords(&nCon);
    regionWords(&nReg);
    // Turns a class and position into an index into plates_: with 36 industries and 32 concepts,
    // concept 4 is plate 40 and region 0 is plate 68.
    auto plateNo = [&](int cls, int pos) { return (cls == 0 ? 0 : cls == 1 ? nInd : nInd + nCon) + pos; };
    for (Security& s : secs_) {
        if (s.type != ctSTOCK) continue;
        // A generator per stock from its own seed, so plate membership does not depend on how many
        // stocks come before.
        Rng pr(hashOf(s.seed, 0x91A7));
        s.plates.push_back(plateNo(0, s.industry));
        // Zero to three concept draws; a repeated concept is skipped, so a stock can end with
        // fewer.
        const int nc = int(pr.below(4));
        for (int k = 0; k < nc; ++k) {
            const int pn = plateNo(1, int(pr.below(uint32_t(nCon))));
            if (std::find(s.plates.begin(), s.plates.end(), pn) == s.plates.end()) s.plates.push_back(pn);
        }
        s.plates.push_back(plateNo(2, int(pr.below(uint32_t(nReg)))));
        // Stocks are visited in gid order, so each plate's member list comes out ascending.
        for (int pn : s.plates) plates_[size_t(pn)].members.push_back(s.gid);
    }
    for (const Plate& p : plates_) {
        if (p.gid < 0) continue;
        Security& ps = secs_[size_t(p.gid)];
        ps.members = p.members;
        // Plate turnover and share count are cleared; setUsualIndexVolumes sets the share count
        // again from the members.
        ps.turnover = 0;
        ps.totalShares = 0;
    }
}

void Market::assignIndexMembers()
{
    // Share count in lots times price in hundredths: not yuan, but it ranks stocks of equal lot
    // size correctly.
    auto capOf = [&](int g) { return double(secs_[size_t(g)].totalShares) * secs_[size_t(g)].basePrice; };
    auto stocksWhere = [&](auto pred) {
        std::vector<int> v;
        for (const Security& s : secs_)
            if (s.type == ctSTOCK && pred(s)) v.push_back(s.gid);
        return v;
    };
    // Ranks by cap, largest first, ties kept in gid order, drops the first skip and keeps up to n,
    // then returns them in gid order; fewer stocks than skip give an empty list.
    auto topByCap = [&](std::vector<int> v, size_t n, size_t skip = 0) {
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return capOf(a) > capOf(b); });
        std::vector<int> out;
        for (size_t i = skip; i < v.size() && out.size() < n; ++i) out.push_back(v[i]);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto isSH = [](const Security& s) { return s.exc == kExcSH; };
    auto isSZ = [](const Security& s) { return s.exc == kExcSZ; };
    auto any = [](const Security&) { return true; };
    for (Security& s : secs_) {
        if (s.exc == kExcPlate || s.type != ctINDEX) continue;
        const QByteArray fc = s.fullCode();
        if (fc == "SH000001" || fc == "SH000002") s.members = stocksWhere(isSH);
        else if (fc == "SH000009") s.members = topByCap(stocksWhere(isSH), 380, 180);
        else if (fc == "SH000010") s.members = topByCap(stocksWhere(isSH), 180);
        else if (fc == "SH000016") s.members = topByCap(stocksWhere(isSH), 50);
        else if (fc == "SH000300" || fc == "SZ399300") s.members = topByCap(stocksWhere(any), 300);
        else if (fc == "SH000688") s.members = topByCap(stocksWhere([](const Security& x) { return x.code.startsWith("688"); }), 50);
        else if (fc == "SH000905") s.members = topByCap(stocksWhere(any), 500, 300);
        else if (fc == "SZ399001") s.members = topByCap(stocksWhere(isSZ), 500);
        else if (fc == "SZ399004") s.members = topByCap(stocksWhere(isSZ), 100);
        else if (fc == "SZ399005") s.members = topByCap(stocksWhere([](const Security& x) { return x.exc == kExcSZ && x.code.startsWith("00") && x.code.at(2) >= '2'; }), 100);
        else if (fc == "SZ399006") s.members = topByCap(stocksWhere([](const Security& x) { return x.code.startsWith("30"); }), 100);
        else if (fc == "SZ399106") s.members = stocksWhere(isSZ);
        // SH000003 and SZ399003 (B shares) have no members here.
    }
}

void Market::setUsualIndexVolumes()
{
    // Index and plate volume: the sum of the members' usual volume; its lots
    // are valued at the members' usual price, so that the turnover is about
    // the members' turnover whatever the index level.
    constexpr double kMaxPacked = 4398046511104.0;   // 2^42, the largest packed quantity
    constexpr double kLotValueWithoutMembers = 1000;  // ten yuan a share
    for (Security& s : secs_) {
        // Plates are ctINDEX too, so they get volumes from the members assigned above.
        if (s.type != ctINDEX) continue;
        double v = 0, value = 0;
        for (int m : s.members) {
            const Security& ms = secs_[size_t(m)];
            // Float shares are in lots, so this is the usual day volume in lots.
            const double lots = double(ms.floatShares) * ms.turnover;
            v += lots;
            // Lots times lot size times price scaled down by the precision gives yuan.
            value += lots * ms.volUnit * ms.basePrice / wire::pow10(ms.prec);
        }
        // A floor of 2e6 lots; indexes without members, such as the B-share ones, get exactly that
        // and the fixed lot value.
        s.totalShares = int64_t(std::max(2e6, v));   // usual day volume in lots
        s.floatShares = 0;
        s.lotValue = v > 0 ? value / v : kLotValueWithoutMembers;
        // A busy day trades a few times the usual volume: it still fits.
        s.lotValue = std::min(s.lotValue, kMaxPacked / (8.0 * double(s.totalShares)));
    }
}

// ---------------------------------------------------------------------------
// Security sets

void Market::buildSets()
{
    // Rebuilds every set from secs_, so it must run after generation; members are gids in
    // ascending order.
    sets_.clear();
    auto make = [&](uint32_t id, const char* name, uint8_t cls, const char* area, const char* group, auto pred) {
        SetDef d;
        d.id = id;
        d.name = QString::fromUtf8(name);
        d.cls = cls;
        d.area = QString::fromUtf8(area);
        d.group = QString::fromUtf8(group);
        for (const Security& s : secs_)
            if (pred(s)) d.members.push_back(s.gid);
        sets_.push_back(std::move(d));
    };
    const char* hs = "沪深市场";
    make(1, "上证A股", ctSTOCK, hs, "A股", [](const Security& s) { return s.exc == kExcSH && s.type == ctSTOCK; });
    make(2, "深证A股", ctSTOCK, hs, "A股", [](const Security& s) { return s.exc == kExcSZ && s.type == ctSTOCK; });
    // All stocks of both exchanges; plates are never stocks, so the exchange test excludes nothing
    // further.
    make(3, "沪深A股", ctSTOCK, hs, "A股", [](const Security& s) { return s.exc != kExcPlate && s.type == ctSTOCK; });
    make(4, "中小板", ctSTOCK, hs, "A股", [](const Security& s) {
        return s.exc == kExcSZ && s.type == ctSTOCK && (s.code.startsWith("002") || s.code.startsWith("003"));
    });
    make(5, "创业板", ctSTOCK, hs, "A股", [](const Security& s) { return s.exc == kExcSZ && s.type == ctSTOCK && s.code.startsWith("30"); });
    make(6, "科创板", ctSTOCK, hs, "A股", [](const Security& s) { return s.exc == kExcSH && s.type == ctSTOCK && s.code.startsWith("688"); });
    // Any ST stock, both exchanges; only main-board stocks are ever marked.
    make(7, "风险警示", ctSTOCK, hs, "A股", [](const Security& s) { return s.st; });
    make(8, "沪深指数", ctINDEX, hs, "指数", [](const Security& s) { return s.exc != kExcPlate && s.type == ctINDEX; });
    make(9, "上证基金", ctFUND, hs, "基金债券", [](const Security& s) { return s.exc == kExcSH && (s.type == ctETF || s.type == ctLOF); });
    make(10, "深证基金", ctFUND, hs, "基金债券", [](const Security& s) { return s.exc == kExcSZ && (s.type == ctETF || s.type == ctLOF); });
    make(11, "上证债券", ctBOND, hs, "基金债券", [](const Security& s) { return s.exc == kExcSH && (s.type == ctBOND || s.type == ctCOV_BOND); });
    make(12, "深证债券", ctBOND, hs, "基金债券", [](const Security& s) { return s.exc == kExcSZ && (s.type == ctBOND || s.type == ctCOV_BOND); });
    // Class names as the screener's range settings know them.
    const char* classNames[3] = {"行业", "概念", "地域"};
    for (int c = 0; c < 3; ++c) {
        SetDef d;
        d.id = uint32_t(20 + c);
        d.name = QString::fromUtf8(classNames[c]);
        d.cls = ctPLANK;
        // The class sets 20 to 22 take their members from plateClassMembers rather than a filter
        // over secs_.
        d.mode = 3;
        d.area = QStringLiteral("板块");
        d.group = QStringLiteral("板块分类");
        d.plateClass = c;
        d.members = plateClassMembers(c);
        sets_.push_back(std::move(d));
    }
    // Every plate index in one list, and the futures by exchange.
    make(30, "板块综合", ctINDEX, "板块", "板块综合", [](const Security& s) { return s.exc == kExcPlate; });
    for (int f = 0; f < 4; ++f) {
        make(uint32_t(31 + f), kFutureSets[f], ctFUTURE, "期货市场", "期货", [f](const Security& s) {
            if (s.exc != kExcFuture) return false;
            // Finds the future by code in kFutures to read its set; a code missing from the table
            // falls through and belongs to no set.
            for (const FutureDef& d : kFutures)
                if (s.code == d.code) return d.set == f;
            return false;
        });
    }
}

}  // namespace demo
