// The forms that show server data, offscreen against the demo server: the
// picker matching over the real registry, the ticker fed by the downloaded
// "rollinfo.txt", and the index bar fed by the prime-index answers.
#include "FormsTestUtil.h"

#include "demo/Market.h"
#include "shell/forms/CommSelForm.h"
#include "shell/forms/IndexBar.h"
#include "shell/forms/PMDPanel.h"
#include "support/PageHarness.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The notifications the main window hands to the ticker and the index bar.
struct FormsDisplay : harness::TerminalDisplay {
    TPMDPanel* ticker = nullptr;
    TIndexBar* bar = nullptr;
    int rolls = 0;
    int primes = 0;
    void mDispRoll() override
    {
        ++rolls;
        if (ticker) ticker->mDispRoll();
    }
    void mDispPrimIndex() override
    {
        ++primes;
        if (bar) bar->mDispPrimIndex();
    }
};

class FormsEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture = new harness::DemoServerFixture; }
    static void TearDownTestSuite()
    {
        delete fixture;
        fixture = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fixture->started);
        term = std::make_unique<harness::GuestTerminal>(fixture->server->port());
        ASSERT_TRUE(term->start());
        display.session = &term->session;
        term->router.mSetOwner(&display);
    }
    void TearDown() override { term.reset(); }

    demo::Market& market() { return fixture->server->market(); }
    const demo::Security& security(const char* fullCode)
    {
        const QByteArray fc(fullCode);
        const demo::Security* s = market().find(wire::prefixWord(fc[0], fc[1]), QByteArrayView(fc).sliced(2));
        EXPECT_NE(s, nullptr) << fullCode;
        return *s;
    }
    static double scaled(uint32_t v, int prec) { return v / std::pow(10.0, prec); }

    static harness::DemoServerFixture* fixture;
    std::unique_ptr<harness::GuestTerminal> term;
    FormsDisplay display;
};
harness::DemoServerFixture* FormsEndToEnd::fixture = nullptr;

}  // namespace

TEST_F(FormsEndToEnd, PickerMatchesTheRegistryPagesAndKeepsOneRowInSingleMode)
{
    formstest::HintSink sink;
    TCommSelForm f(nullptr, QStringLiteral("叠加品种"), false);
    f.show();
    QTest::keyClicks(f.edtInput, QStringLiteral("600"));
    ASSERT_GT(f.mMatchCount(), 2 * TCommSelForm::kPageRows);
    ASSERT_EQ(f.mListRows().size(), TCommSelForm::kPageRows);
    EXPECT_TRUE(f.mListRows().first().startsWith(QStringLiteral("SH600000  ")));
    EXPECT_EQ(f.mListIndex(), 0);

    // Paging: Down on the last row and Page Down show the next seven from
    // their first row; Up on the first row shows the previous seven from
    // their last row.
    for (int i = 0; i < TCommSelForm::kPageRows - 1; ++i) QTest::keyClick(f.edtInput, Qt::Key_Down);
    EXPECT_EQ(f.mListIndex(), TCommSelForm::kPageRows - 1);
    QTest::keyClick(f.edtInput, Qt::Key_Down);
    EXPECT_EQ(f.mMatchPos(), TCommSelForm::kPageRows);
    EXPECT_EQ(f.mListIndex(), 0);
    QTest::keyClick(f.edtInput, Qt::Key_PageDown);
    EXPECT_EQ(f.mMatchPos(), 2 * TCommSelForm::kPageRows);
    QTest::keyClick(f.edtInput, Qt::Key_PageUp);
    EXPECT_EQ(f.mMatchPos(), TCommSelForm::kPageRows);
    EXPECT_EQ(f.mListIndex(), TCommSelForm::kPageRows - 1);
    QTest::keyClick(f.edtInput, Qt::Key_Up);
    EXPECT_EQ(f.mListIndex(), TCommSelForm::kPageRows - 2);
    QTest::keyClick(f.edtInput, Qt::Key_PageUp);
    QTest::keyClick(f.edtInput, Qt::Key_PageUp);   // no page before the first
    EXPECT_EQ(f.mMatchPos(), 0);
    for (int i = 0; i < TCommSelForm::kPageRows; ++i) QTest::keyClick(f.edtInput, Qt::Key_Up);
    EXPECT_EQ(f.mListIndex(), 0);

    // Enter takes the selected match; the input returns to the placeholder.
    QTest::keyClick(f.edtInput, Qt::Key_Return);
    TCommodity* first = term->comm("SH600000");
    ASSERT_EQ(f.mRowCount(), 1);
    EXPECT_EQ(f.mRowComm(0), first);
    EXPECT_EQ(f.edtInput->text(), TCommSelForm::Placeholder());
    EXPECT_FALSE(f.mWizardOpen());

    // The same security again is ignored; another one replaces row 0.
    QTest::keyClicks(f.edtInput, QStringLiteral("SH600000"));
    QTest::keyClick(f.edtInput, Qt::Key_Return);
    EXPECT_EQ(f.mRowCount(), 1);
    EXPECT_EQ(f.mRowComm(0), first);
    QTest::keyClicks(f.edtInput, QStringLiteral("SZCZ"));   // pinyin of 深证成指
    ASSERT_GE(f.mMatchCount(), 1);
    EXPECT_TRUE(f.mListRows().first().startsWith(QStringLiteral("SZCZ")));
    QTest::keyClick(f.edtInput, Qt::Key_Return);
    ASSERT_EQ(f.mRowCount(), 1);
    EXPECT_EQ(f.mRowComm(0), term->comm("SZ399001"));

    // The placeholder text itself lists nothing.
    f.edtInput->setText(TCommSelForm::Placeholder());
    EXPECT_EQ(f.mMatchCount(), 0);
    EXPECT_FALSE(f.mWizardOpen());

    // Esc closes the list only; the dialog stays open.
    QTest::keyClicks(f.edtInput, QStringLiteral("600"));
    ASSERT_TRUE(f.mWizardOpen());
    QTest::keyClick(f.edtInput, Qt::Key_Escape);
    EXPECT_FALSE(f.mWizardOpen());
    EXPECT_EQ(f.edtInput->text(), TCommSelForm::Placeholder());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.mRowCount(), 1);

    // With the list closed Enter is OK.
    f.grdSel->setFocus();
    QTest::keyClick(f.grdSel, Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.mSelComm(), term->comm("SZ399001"));
    EXPECT_TRUE(sink.hints.isEmpty());
}

TEST_F(FormsEndToEnd, TickerShowsTheDownloadedFileWhole)
{
    TPMDPanel ticker;
    ticker.resize(1000, 24);
    display.ticker = &ticker;

    term->ds.mAskFile(utRoll, QStringLiteral("rollinfo.txt"));
    ASSERT_TRUE(harness::waitFor([&] { return display.rolls > 0; }, 10000));
    ASSERT_TRUE(QFile::exists(term->dir.filePath(QStringLiteral("Info/rollinfo.txt"))));
    ASSERT_EQ(ticker.miPMDNewCnt, 2);
    ticker.PMDTimerTimer();
    ASSERT_EQ(ticker.miPMDCount, 2);
    // The file has no byte-order mark: the first entry keeps its first bytes.
    const QString date = market().today().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(ticker.mPMDLabels[0]->text().startsWith(date + QLatin1Char(' '))) << ticker.mPMDLabels[0]->text().toStdString();
    EXPECT_TRUE(ticker.mPMDLabels[1]->text().startsWith(QStringLiteral("沪深两市")));

    // A new version of the file is downloaded and shown once the old entries
    // have left the strip.
    ASSERT_TRUE(fixture->server->touchFile(QStringLiteral("rollinfo.txt")));
    term->ds.mAskFile(utRoll, QStringLiteral("rollinfo.txt"));
    ASSERT_TRUE(harness::waitFor([&] { return display.rolls > 1; }, 10000));
    EXPECT_EQ(ticker.miPMDNewCnt, 3);
    int guard = 0;
    while (ticker.miPMDNewCnt > 0 && ++guard < 20000) ticker.PMDTimerTimer();
    ASSERT_EQ(ticker.miPMDCount, 3);
    EXPECT_TRUE(ticker.mPMDLabels[0]->text().startsWith(date));
    EXPECT_EQ(ticker.mPMDLabels[2]->text(), QStringLiteral("更新第1次。"));
}

TEST_F(FormsEndToEnd, IndexBarShowsTheServersPrimeIndexes)
{
    TIndexBar bar;
    bar.resize(900, 26);
    display.bar = &bar;
    term->ds.mAskPrimeIndex();
    ASSERT_TRUE(harness::waitFor([&] { return display.primes >= 3; }, 10000));

    const char* codes[] = {"SH000001", "SZ399001", "SZ399006"};
    const char* names[] = {"沪", "深", "创"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(codes[i]);
        const demo::Security& s = security(codes[i]);
        const demo::Quote& q = market().quote(s.gid);
        const double last = scaled(q.last, s.prec), prev = scaled(s.lastClose, s.prec);
        const TIndexBarTexts& t = bar.mGroupTexts(i);
        ASSERT_TRUE(t.bValid);
        EXPECT_EQ(bar.mGroupCode(i), QString::fromLatin1(codes[i]));
        EXPECT_EQ(t.strName, QString::fromUtf8(names[i]));
        EXPECT_NEAR(t.strPrice.toDouble(), last, 0.006);
        EXPECT_NEAR(t.strChange.toDouble(), last - prev, 0.006);
        ASSERT_TRUE(t.strPercent.endsWith(u'%'));
        EXPECT_NEAR(t.strPercent.chopped(1).toDouble(), (last - prev) / prev * 100, 0.006);
        ASSERT_TRUE(t.strAmount.endsWith(QStringLiteral("亿")));
        // The turnover travels as a packed quantity (it saturates above 2^42).
        EXPECT_NEAR(t.strAmount.chopped(1).toDouble(), double(wire::unpackQty(wire::packQty(q.amount))) / 1e8, 0.06);
        EXPECT_EQ(t.color, last > prev ? QColor(255, 85, 85) : last < prev ? QColor(56, 227, 100) : QColor(Qt::white));
    }

    // The price is drawn in the group's colour where the first value sits.
    const QImage img = bar.grab().toImage();
    bool found = false;
    const QRect r = bar.mGroupRect(0);
    for (int x = bar.mValueX(0)[0]; x < bar.mValueX(0)[1] && !found; ++x)
        for (int y = 0; y < r.height() && !found; ++y) found = QColor(img.pixel(x, y)) == bar.mGroupTexts(0).color;
    EXPECT_TRUE(found);

    QSignalSpy clicked(&bar, &TIndexBar::indexClicked);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.mGroupRect(1).center());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toString(), QStringLiteral("SZ399001"));
}
