// Client sorting: the pinyin form of names, the comparers of each field
// family, NaN, the header-click cycle and SortCommList.
#include "lists/CommComparer.h"
#include "lists/Pinyin.h"

#include "model/Commodity.h"

#include <gtest/gtest.h>

#include <QSet>
#include <cmath>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Owns every commodity a test creates, so the raw pointers put into lists stay valid until the
// pool goes out of scope at the end of the test.
struct Pool {
    std::vector<std::unique_ptr<TCommodity>> all;
    // Price defaults to 0, which the change tests treat as having no price; last close defaults to
    // 10.
    TCommodity* add(const QString& name, float lastClose = 10.0f, float price = 0.0f)
    {
        auto c = std::make_unique<TCommodity>();
        c->set_mstrName(name);
        // Codes run 600000, 600001 and so on in order of creation, so each commodity's code is
        // distinct and code order is creation order.
        c->set_mstrCode(QString::number(600000 + int(all.size())));
        c->set_msLastClose(lastClose);
        c->set_msNew(price);
        all.push_back(std::move(c));
        return all.back().get();
    }
};

// Flattens a list to its names so that expectations compare as text.
QStringList names(const QList<TCommodity*>& list)
{
    QStringList out;
    for (const TCommodity* c : list) out << c->mstrName();
    return out;
}

TEST(Pinyin, FormsAndFlags)
{
    struct Case { const char16_t* text; int flags; const char* form; };
    const Case cases[] = {
        {u"浦发银行", kPinyinSortFlags, "PUFAYINXING"},
        {u"浦发银行", 0, "PFYX"},                             // first letters only
        {u"绿景控股", kPinyinSortFlags, "LVJINGKONGGU"},        // ü written V
        {u"*ST 中天", kPinyinSortFlags, "*ST ZHONGTIAN"},
        {u"*ST 中天", pfWholeSyllables, "STZHONGTIAN"},         // letters and digits only
        {u"ＴＣＬ科技", kPinyinSortFlags, "TCLKEJI"},           // full-width Latin
        {u"ａ－１", pfWholeSyllables, "A1"},
        {u"α β", kPinyinSortFlags, "ALP BET"},                  // Greek row
        {u"①号", kPinyinSortFlags, "001HAO"},                   // numbered signs
        {u"A☆B", kPinyinSortFlags, "A?B"},                     // no pinyin form
        {u"A☆B", pfWholeSyllables | pfKeepAscii, "AB"},
        {u"\U00020000x", kPinyinSortFlags, "?X"},               // beyond the BMP: one character
        {u"", kPinyinSortFlags, ""},
    };
    // On failure the case's source text is printed, so a mismatch names its input.
    for (const Case& k : cases)
        EXPECT_EQ(PinyinOf(QStringView(k.text), k.flags), QByteArray(k.form)) << QString::fromUtf16(k.text).toStdString();

    // A high surrogate that ends the text is one character; the walk stops
    // at the end of the view even when the buffer goes on.
    const char16_t buf[] = {u'A', 0xD840, 0xDC00, 0};
    EXPECT_EQ(PinyinOf(QStringView(buf, 2)), QByteArray("A?"));
    // With the low surrogate inside the view the pair still gives a single '?', as U+20000 does in
    // the table above.
    EXPECT_EQ(PinyinOf(QStringView(buf, 3)), QByteArray("A?"));
    // The one-character lookup gives the whole syllable, and a sign with no pinyin form gives an
    // empty array rather than '?'.
    EXPECT_EQ(PinyinSyllableOf(u'银'), QByteArray("YIN"));
    EXPECT_EQ(PinyinSyllableOf(u'☆'), QByteArray());
}

TEST(CommComparer, NamesSortInPinyinOrderWithLatinNamesAmongThem)
{
    Pool p;
    QList<TCommodity*> list{p.add("中国平安"), p.add("浦发银行"), p.add("ABC科技"), p.add("万科A"),
                            p.add("st东方"), p.add("爱建集团"), p.add("中国"), p.add("XD白云")};
    // The expected order follows the upper-case forms ABC, AIJIAN, PUFA, ST, WANKE, XDBAIYUN,
    // ZHONGGUO, ZHONGGUOPINGAN, so lower-case "st" sorts among the S names and 中国 precedes 中国平安 as
    // its prefix.
    SortCommList(fidName, stAscend, list);
    EXPECT_EQ(names(list), (QStringList{"ABC科技", "爱建集团", "浦发银行", "st东方", "万科A", "XD白云", "中国",
                                        "中国平安"}));
    SortCommList(fidName, stDescend, list);
    EXPECT_EQ(names(list).first(), "中国平安");
    EXPECT_EQ(names(list).last(), "ABC科技");

    // Characters without a pinyin form compare by the rest and their marks.
    const TCommComparer cmp(fidName, stAscend);
    // ☆ and ★ both become '?', so these two names tie.
    EXPECT_EQ(cmp.Compare(p.add("A☆B"), p.add("A★B")), 0);
    EXPECT_LT(cmp.Compare(p.add("A☆B"), p.add("AAB")), 0);   // '?' before letters
}

TEST(CommComparer, IndustriesSortByTheFirstPlate)
{
    Pool p;
    TCommodity* bank = p.add("银行");
    TCommodity* car = p.add("汽车");
    TCommodity* a = p.add("a");
    TCommodity* b = p.add("b");
    TCommodity* none = p.add("c");
    // Plates are commodities too, and the sort key is the first plate's name in pinyin.
    a->mPlanks = {bank};
    b->mPlanks = {car};
    QList<TCommodity*> list{a, none, b};
    SortCommList(fidSSHY, stAscend, list);
    EXPECT_EQ(names(list), (QStringList{"c", "b", "a"}));   // "" < QICHE < YINHANG
}

TEST(CommComparer, DescendingChangePutsUnchangedBetweenRisersAndFallers)
{
    Pool p;
    QList<TCommodity*> list{p.add("down", 10, 9.7f), p.add("flat", 10, 10), p.add("up", 10, 10.5f),
                            p.add("noprice", 10, 0), p.add("up2", 10, 10.1f), p.add("down2", 10, 9.9f)};
    // The changes are +5%, +1%, -1% and -3%; noprice, with a price of 0, ranks with the unchanged
    // row rather than as a fall of 100%.
    SortCommList(fidZhangFu, stDescend, list);
    const QStringList got = names(list);
    EXPECT_EQ(got.mid(0, 2), (QStringList{"up", "up2"}));
    // Compared as a set because the two tie and the test leaves their relative order open.
    EXPECT_EQ(QSet<QString>(got.begin() + 2, got.begin() + 4), (QSet<QString>{"flat", "noprice"}));
    EXPECT_EQ(got.mid(4), (QStringList{"down2", "down"}));
}

TEST(CommComparer, FieldFamilies)
{
    Pool p;
    TCommodity* a = p.add("a", 10, 11);
    TCommodity* b = p.add("b", 10, 9);
    a->set_mi64Volume(int64_t(1) << 40);
    b->set_mi64Volume((int64_t(1) << 40) + 1);   // differs beyond float precision
    a->set_mi64TotalIssued(100);
    b->set_mi64TotalIssued(100);
    a->setTag(-1);
    b->setTag(3);
    struct Case { TFieldID field; int ascending; };
    // Each case gives the expected sign of Compare(a, b) in ascending order. a at 11 (+10%) is
    // above b at 9 (-10%). b's volume is one more, so a 0 here would mean the volumes were
    // compared as floats. Equal issued shares give 0, tag -1 ranks before 3, and 600000 ranks
    // before 600001. fidXH, fidLZG, fidPreAlert, fidGDRS and the unknown id 200 tie for this pair.
    const Case cases[] = {
        {fidXJ, 1}, {fidZhangFu, 1}, {fidZongShou, -1}, {fidZGB, 0}, {fidTag, -1}, {fidCode, -1},
        {fidXH, 0}, {fidLZG, 0}, {fidPreAlert, 0}, {fidGDRS, 0}, {TFieldID(200), 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(TCommComparer(k.field, stAscend).Compare(a, b), k.ascending) << int(k.field);
        EXPECT_EQ(TCommComparer(k.field, stDescend).Compare(a, b), -k.ascending) << int(k.field);
        EXPECT_EQ(TCommComparer(k.field, stAscend).Compare(a, a), 0) << int(k.field);
    }
}

TEST(CommComparer, NaNKeepsAStrictWeakOrdering)
{
    Pool p;
    // Three NaNs, both signs of zero and a repeated 1.0 mix ties with NaN.
    const float values[] = {kNaN, 1.0f, -2.0f, kNaN, 0.0f, -0.0f, 3.5f, kNaN, 1.0f};
    QList<TCommodity*> list;
    for (float v : values) {
        TCommodity* c = p.add("x");
        c->set_msNew(v);
        list << c;
    }
    // Every pair and triple is checked in both directions for irreflexivity, asymmetry and
    // transitivity of both the order and its ties, which sorting algorithms rely on.
    for (TSortType type : {stAscend, stDescend}) {
        const TCommComparer less(fidXJ, type);
        for (TCommodity* x : list) {
            EXPECT_FALSE(less(x, x));
            for (TCommodity* y : list) {
                EXPECT_FALSE(less(x, y) && less(y, x));
                for (TCommodity* z : list) {
                    if (less(x, y) && less(y, z)) {
                        EXPECT_TRUE(less(x, z));   // transitive
                    }
                    const bool xy = !less(x, y) && !less(y, x), yz = !less(y, z) && !less(z, y);
                    if (xy && yz) {
                        EXPECT_TRUE(!less(x, z) && !less(z, x));   // equivalence is transitive
                    }
                }
            }
        }
    }
    SortCommList(fidXJ, stAscend, list);
    // NaN ranks below every number, so ascending puts the three NaNs first and 3.5 last, and
    // descending reverses that.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(list[i]->msNew()));
    EXPECT_EQ(list.last()->msNew(), 3.5f);
    SortCommList(fidXJ, stDescend, list);
    EXPECT_EQ(list.first()->msNew(), 3.5f);
    EXPECT_TRUE(std::isnan(list.last()->msNew()));
}

TEST(CommComparer, NoSortAndRowNumberLeaveTheListAlone)
{
    Pool p;
    QList<TCommodity*> list{p.add("b", 10, 2), p.add("a", 10, 1), p.add("c", 10, 3)};
    const QList<TCommodity*> before = list;
    // No sort returns with the list untouched.
    SortCommList(fidXJ, stNoSort, list);
    EXPECT_EQ(list, before);
    // The row-number column ties every pair, so even an ascending sort keeps the order.
    SortCommList(fidXH, stAscend, list);
    EXPECT_EQ(list, before);
    SortCommList(fidLZG, stDescend, list);   // all equal: order kept
    EXPECT_EQ(list, before);
    // A real sort afterwards still works: prices 1, 2 and 3 give a, b, c.
    SortCommList(fidXJ, stAscend, list);
    EXPECT_EQ(names(list), (QStringList{"a", "b", "c"}));
}

TEST(CommComparer, HeaderClickCycle)
{
    // From no sort a click goes to descending. With the flag set, descending goes to ascending and
    // ascending goes back to no sort; without it, ascending returns to descending.
    TSortType t = NextSortType(stNoSort, false);
    EXPECT_EQ(t, stDescend);
    t = NextSortType(t, true);
    EXPECT_EQ(t, stAscend);
    t = NextSortType(t, true);
    EXPECT_EQ(t, stNoSort);
    EXPECT_EQ(NextSortType(stAscend, false), stDescend);
}

TEST(CommComparer, PinyinSortMatchesTheComparer)
{
    // The keyed sort of names and the comparer agree on a shuffled list.
    Pool p;
    const char16_t* stems[] = {u"银行", u"科技", u"中国", u"ST", u"长江", u"东方", u"万科", u"A股", u"平安", u"电力"};
    QList<TCommodity*> list;
    // The name depends only on i mod 30, so 30 distinct names each appear six or seven times. Tied
    // duplicates have equal names, so they cannot make the two name lists differ.
    for (int i = 0; i < 200; ++i)
        list << p.add(QString::fromUtf16(stems[i % 10]) + QString::fromUtf16(stems[(i * 7) % 10]) + QString::number(i % 3));
    // Fixed seed, so a failure reproduces.
    std::mt19937 rng(7);
    std::shuffle(list.begin(), list.end(), rng);
    QList<TCommodity*> viaComparer = list;
    // A stable sort with the comparer is the reference that SortCommList's keyed path must match.
    std::stable_sort(viaComparer.begin(), viaComparer.end(), TCommComparer(fidName, stDescend));
    SortCommList(fidName, stDescend, list);
    EXPECT_EQ(names(list), names(viaComparer));
}

}  // namespace

namespace {

TEST(CommComparer, MissingEntriesSortAsTheSmallestKey)
{
    Pool p;
    TCommodity* a = p.add("甲", 10, 1);
    TCommodity* b = p.add("乙", 10, 2);
    a->set_mi64Volume(5);
    b->set_mi64Volume(9);
    for (TFieldID field : {fidName, fidXJ, fidZongShou, fidCode}) {
        // a ranks below b in every field here: JIA before YI, price 1 before 2, volume 5 before 9,
        // code 600000 before 600001. The null entry must land first in ascending order and last in
        // descending order.
        QList<TCommodity*> list{b, nullptr, a};
        SortCommList(field, stAscend, list);
        EXPECT_EQ(list, (QList<TCommodity*>{nullptr, a, b})) << int(field);
        SortCommList(field, stDescend, list);
        EXPECT_EQ(list, (QList<TCommodity*>{b, a, nullptr})) << int(field);
        // Compare itself ranks null below a real entry in ascending order and above it in
        // descending order.
        EXPECT_LT(TCommComparer(field, stAscend).Compare(nullptr, a), 0);
        EXPECT_GT(TCommComparer(field, stDescend).Compare(nullptr, a), 0);
    }
}

}  // namespace
