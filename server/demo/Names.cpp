/*
 * Holds fixed word tables of brands, industries, concepts and regions, each entry a Chinese word
 * and its initials, and builds security names from them. The accessors hand the tables to the
 * market generator, which uses industry positions as plate positions. companyName draws a random
 * brand and industry and records both indexes; NameBook::distinct composes a name not yet taken
 * from two brands' characters plus a tail and reserves it through take.
 */
#include "Names.h"

#include "Rng.h"

namespace demo {

namespace {

// 102 brands; a brand number is a position here, and initials are not unique (兴业 and 鑫源 both give
// "XY"), so pinyin can repeat even when names differ.
const NameWord kBrands[] = {
    {"华星", "HX"}, {"中科", "ZK"}, {"新华", "XH"}, {"东方", "DF"}, {"南方", "NF"}, {"北方", "BF"},
    {"西部", "XB"}, {"天成", "TC"}, {"海纳", "HN"}, {"恒瑞", "HR"}, {"宏达", "HD"}, {"兴业", "XY"},
    {"泰和", "TH"}, {"瑞丰", "RF"}, {"鑫源", "XY"}, {"安康", "AK"}, {"美联", "ML"}, {"创新", "CX"},
    {"智慧", "ZH"}, {"博远", "BY"}, {"星辰", "XC"}, {"宇通", "YT"}, {"明德", "MD"}, {"润泽", "RZ"},
    {"福达", "FD"}, {"万和", "WH"}, {"正大", "ZD"}, {"合众", "HZ"}, {"益民", "YM"}, {"昌盛", "CS"},
    {"荣信", "RX"}, {"威特", "WT"}, {"奥普", "AP"}, {"迪安", "DA"}, {"雅图", "YT"}, {"高峰", "GF"},
    {"顺利", "SL"}, {"京华", "JH"}, {"沪光", "HG"}, {"粤海", "YH"}, {"浙商", "ZS"}, {"苏宁", "SN"},
    {"川投", "CT"}, {"鲁信", "LX"}, {"豫能", "YN"}, {"闽东", "MD"}, {"湘江", "XJ"}, {"皖通", "WT"},
    {"赣锋", "GF"}, {"黔源", "QY"}, {"滇红", "DH"}, {"晋城", "JC"}, {"冀东", "JD"}, {"辽宁", "LN"},
    {"吉林", "JL"}, {"陕鼓", "SG"}, {"甘肃", "GS"}, {"青海", "QH"}, {"宁波", "NB"}, {"桂冠", "GG"},
    {"琼海", "QH"}, {"蒙泰", "MT"}, {"渝开", "YK"}, {"津滨", "JB"}, {"金桥", "JQ"}, {"银河", "YH"},
    {"光明", "GM"}, {"阳光", "YG"}, {"天山", "TS"}, {"黄河", "HH"}, {"泰山", "TS"}, {"华夏", "HX"},
    {"国泰", "GT"}, {"永安", "YA"}, {"康达", "KD"}, {"亚太", "YT"}, {"环球", "HQ"}, {"全通", "QT"},
    {"精工", "JG"}, {"力源", "LY"}, {"汇金", "HJ"}, {"开元", "KY"}, {"凯盛", "KS"}, {"佳华", "JH"},
    {"融创", "RC"}, {"宝钛", "BT"}, {"德赛", "DS"}, {"海康", "HK"}, {"立讯", "LX"}, {"三元", "SY"},
    {"四方", "SF"}, {"五洲", "WZ"}, {"九州", "JZ"}, {"百合", "BH"}, {"千禾", "QH"}, {"红星", "HX"},
    {"紫光", "ZG"}, {"蓝天", "LT"}, {"绿景", "LJ"}, {"金晶", "JJ"}, {"大众", "DZ"}, {"小康", "XK"},
};

// 36 industries; the position is the industry number stocks carry and the industry plate position,
// so reordering changes plate codes and membership.
const NameWord kIndustries[] = {
    {"银行", "YH"}, {"证券", "ZQ"}, {"保险", "BX"}, {"地产", "DC"}, {"建设", "JS"}, {"建材", "JC"},
    {"钢铁", "GT"}, {"煤业", "MY"}, {"有色", "YS"}, {"化工", "HG"}, {"石化", "SH"}, {"电力", "DL"},
    {"水务", "SW"}, {"环保", "HB"}, {"机械", "JX"}, {"汽车", "QC"}, {"电子", "DZ"}, {"科技", "KJ"},
    {"软件", "RJ"}, {"通信", "TX"}, {"传媒", "CM"}, {"医药", "YY"}, {"生物", "SW"}, {"食品", "SP"},
    {"酒业", "JY"}, {"家电", "JD"}, {"纺织", "FZ"}, {"农业", "NY"}, {"航空", "HK"}, {"物流", "WL"},
    {"旅游", "LY"}, {"教育", "JY"}, {"光电", "GD"}, {"新材", "XC"}, {"能源", "NY"}, {"矿业", "KY"},
};

// 32 concepts, positions matching concept plate codes from the concept base on.
const NameWord kConcepts[] = {
    {"人工智能", "RGZN"}, {"芯片概念", "XPGN"}, {"新能源车", "XNYC"}, {"光伏概念", "GFGN"},
    {"锂电池", "LDC"}, {"云计算", "YJS"}, {"大数据", "DSJ"}, {"区块链", "QKL"},
    {"数字经济", "SZJJ"}, {"创新药", "CXY"}, {"医疗器械", "YLQX"}, {"储能概念", "CNGN"},
    {"氢能源", "QNY"}, {"军工概念", "JGGN"}, {"国企改革", "GQGG"}, {"一带一路", "YDYL"},
    {"物联网", "WLW"}, {"机器人", "JQR"}, {"无人驾驶", "WRJS"}, {"网络安全", "WLAQ"},
    {"工业母机", "GYMJ"}, {"大消费", "DXF"}, {"预制菜", "YZC"}, {"元宇宙", "YYZ"},
    {"超导概念", "CDGN"}, {"低空经济", "DKJJ"}, {"算力概念", "SLGN"}, {"高股息", "GGX"},
    {"基建概念", "JJGN"}, {"农业种植", "NYZZ"}, {"环保概念", "HBGN"}, {"养老概念", "YLGN"},
};

// 31 regions; with the industries and concepts this makes 99 plates.
const NameWord kRegions[] = {
    {"北京", "BJ"}, {"上海", "SH"}, {"天津", "TJ"}, {"重庆", "CQ"}, {"广东", "GD"}, {"浙江", "ZJ"},
    {"江苏", "JS"}, {"山东", "SD"}, {"福建", "FJ"}, {"湖南", "HN"}, {"湖北", "HB"}, {"河南", "HN"},
    {"河北", "HB"}, {"安徽", "AH"}, {"江西", "JX"}, {"四川", "SC"}, {"云南", "YN"}, {"贵州", "GZ"},
    {"广西", "GX"}, {"海南", "HN"}, {"陕西", "SX"}, {"山西", "SX"}, {"辽宁", "LN"}, {"吉林", "JL"},
    {"黑龙江", "HLJ"}, {"甘肃", "GS"}, {"青海", "QH"}, {"宁夏", "NX"}, {"新疆", "XJ"}, {"西藏", "XZ"},
    {"内蒙古", "NMG"},
};

}  // namespace

// Each accessor writes the table size through count, which must point to an int, and returns the
// table.
const NameWord* brandWords(int* count) { *count = int(std::size(kBrands)); return kBrands; }
const NameWord* industryWords(int* count) { *count = int(std::size(kIndustries)); return kIndustries; }
const NameWord* conceptWords(int* count) { *count = int(std::size(kConcepts)); return kConcepts; }
const NameWord* regionWords(int* count) { *count = int(std::size(kRegions)); return kRegions; }

GeneratedName companyName(Rng& rng)
{
    // Two draws in a fixed order, brand then industry; changing the order changes every generated
    // stock.
    const NameWord& b = kBrands[rng.below(uint32_t(std::size(kBrands)))];
    int ind = int(rng.below(uint32_t(std::size(kIndustries))));
    const NameWord& i = kIndustries[ind];
    GeneratedName n;
    // Brand and industry joined: "华星" and "银行" give "华星银行" with pinyin "HXYH"; nothing checks
    // whether the name is taken.
    n.name = QString::fromUtf8(b.text) + QString::fromUtf8(i.text);
    n.pinyin = QByteArray(b.initials) + QByteArray(i.initials);
    n.industry = ind;
    // The brand's position, recovered from the pointer into kBrands.
    n.brand = int(&b - kBrands);
    return n;
}

GeneratedName NameBook::distinct(int brand, const QString& tail, QByteArrayView tailInitials)
{
    constexpr int n = int(std::size(kBrands));
    GeneratedName g;
    g.brand = brand;
    // Starts at the pair (brand, brand), so the first try rebuilds the brand's own two characters;
    // brand 0 with tail "转债" gives "华星转债".
    const int start = brand * n + brand;
    for (int j = 0; j < n * n; ++j) {
        // Walks all n² pairs once, wrapping: the next after (0, 0) is (0, 1), first character of
        // 华星 and second of 中科, "华科转债".
        const int k = (start + j) % (n * n);
        const NameWord& a = kBrands[k / n];
        const NameWord& b = kBrands[k % n];
        const QString first = QString::fromUtf8(a.text), second = QString::fromUtf8(b.text);
        const QString name = first.left(1) + second.mid(1, 1) + tail;
        if (taken(name)) continue;
        g.name = name;
        // One initial from each brand to match the characters: "H" and "K" then "ZZ" give "HKZZ".
        g.pinyin = QByteArray(a.initials, 1) + QByteArray(b.initials + 1, 1) + tailInitials.toByteArray();
        take(name);
        return g;
    }
    // Every composed brand is taken: the tail is doubled until a name is free.
    g.name = tail;
    g.pinyin = tailInitials.toByteArray();
    while (taken(g.name)) {
        g.name += tail;
        g.pinyin += tailInitials.toByteArray();
    }
    take(g.name);
    return g;
}

}  // namespace demo
