// The shell forms without a server: the picker's grid rules, note files and
// marks, the version of the about dialog, the ticker file and its movement,
// and the index bar texts.
#include "FormsTestUtil.h"

#include "shell/forms/AboutForm.h"
#include "shell/forms/CommSelForm.h"
#include "shell/forms/IndexBar.h"
#include "shell/forms/MarkForm.h"
#include "shell/forms/NoticeForms.h"
#include "shell/forms/PMDPanel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using formstest::HintSink;
using formstest::makeComm;
using formstest::OfflineProgram;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty file compare the same; the note tests check existence separately with QFile::exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent directories first, so a path such as "CFG/evh.dat" under a fresh program
// directory can be written; it succeeds only when every byte was written.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Lists every file below root, hidden ones included, as sorted paths relative to root, so two
// snapshots compare equal with == whatever order the iterator visits them in.
QStringList filesUnder(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Looks up the mark stored for a code in the data service's documents; -1 means no record, the
// same value a commodity reports when it carries no mark.
int storedTag(TDataService& ds, const QString& code)
{
    for (const TStockTagRec& r : ds.mDocs().mReadStockTags())
        if (r.mstrCode == code) return r.miTag;
    return -1;
}

}  // namespace

// --- security picker ------------------------------------------------------------------

TEST(CommSelForm, SingleModeReplacesRowZeroAndMultipleModeAppendsButNeverTwice)
{
    // Two securities on different markets, so the market column of the grid can be checked for the
    // second one.
    auto a = makeComm(wire::kPrefixSH, QStringLiteral("600000"), QStringLiteral("浦发银行"), 0);
    auto b = makeComm(wire::kPrefixSZ, QStringLiteral("000001"), QStringLiteral("平安银行"), 1);

    // Single mode: adding the security already in the grid returns false and changes nothing,
    // while a different one replaces row 0, so the count stays at one.
    TCommSelForm single(nullptr, QStringLiteral("叠加品种"), false);
    EXPECT_TRUE(single.mAddComm(a.get()));
    EXPECT_FALSE(single.mAddComm(a.get()));
    EXPECT_TRUE(single.mAddComm(b.get()));
    ASSERT_EQ(single.mRowCount(), 1);
    EXPECT_EQ(single.mRowComm(0), b.get());
    EXPECT_FALSE(single.mAddComm(b.get()));
    EXPECT_EQ(single.mRowCount(), 1);

    // Multiple mode appends in order and refuses a security already listed, so a, b, a leaves
    // exactly two rows, a first.
    TCommSelForm multi(nullptr, QStringLiteral("添加自选"), true);
    EXPECT_TRUE(multi.mAddComm(a.get()));
    EXPECT_TRUE(multi.mAddComm(b.get()));
    EXPECT_FALSE(multi.mAddComm(a.get()));
    ASSERT_EQ(multi.mRowCount(), 2);
    EXPECT_EQ(multi.mRowComm(0), a.get());
    EXPECT_EQ(multi.mRowComm(1), b.get());
    // The grid shows market, code and name of each row.
    EXPECT_EQ(multi.grdSel->item(1, 0)->text(), QStringLiteral("深圳"));
    EXPECT_EQ(multi.grdSel->item(1, 1)->text(), QStringLiteral("000001"));
    EXPECT_EQ(multi.grdSel->item(1, 2)->text(), QStringLiteral("平安银行"));

    // Deleting row 0 moves the remaining row up to index 0.
    multi.mDeleteRow(0);
    ASSERT_EQ(multi.mRowCount(), 1);
    EXPECT_EQ(multi.mRowComm(0), b.get());
}

// OK on an empty grid shows a hint whose text depends on the mode and leaves the dialog rejected;
// Cancel after a successful OK resets both the result and the selection.
TEST(CommSelForm, OkNeedsARowAndCancelClearsTheResult)
{
    HintSink sink;
    auto a = makeComm(wire::kPrefixSH, QStringLiteral("600000"), QStringLiteral("浦发银行"), 0);
    auto b = makeComm(wire::kPrefixSH, QStringLiteral("600004"), QStringLiteral("白云机场"), 0);

    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        // The sink is shared by both iterations, so its hints are emptied before each mode is
        // checked.
        sink.hints.clear();
        TCommSelForm f(nullptr, QStringLiteral("选择"), multi);
        f.mConfirm();
        EXPECT_EQ(sink.hints, QStringList{multi ? QStringLiteral("提示|请添加品种") : QStringLiteral("提示|请选择品种")});
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_EQ(f.mSelComm(), nullptr);

        f.mAddComm(a.get());
        f.mAddComm(b.get());
        f.mConfirm();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // In single mode the second add replaced the first, so b is the only selection; in
        // multiple mode the first row is reported and both rows are returned.
        EXPECT_EQ(f.mSelComm(), multi ? a.get() : b.get());
        EXPECT_EQ(f.mSelComms().size(), multi ? 2 : 1);

        f.mCancel();
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_EQ(f.mSelComm(), nullptr);
        EXPECT_TRUE(f.mSelComms().isEmpty());
    }
}

// --- notes and marks ------------------------------------------------------------------------

TEST(MarkForm, NoteFileNamesOnlyFromPlainCodes)
{
    // Accepted codes gain ".txt"; every rejected one contains a separator, a dot, a space, a NUL,
    // non-ASCII letters, is empty, or is 65 characters long, and yields an empty name.
    const struct {
        QString code;
        QString file;
    } cases[] = {
        {QStringLiteral("SH600000"), QStringLiteral("SH600000.txt")},
        {QStringLiteral("B$991001"), QStringLiteral("B$991001.txt")},
        {QStringLiteral("SZ_a-1"), QStringLiteral("SZ_a-1.txt")},
        {QStringLiteral("../x"), {}},
        {QStringLiteral("a/b"), {}},
        {QStringLiteral("a\\b"), {}},
        {QStringLiteral(".."), {}},
        {QStringLiteral("SH600000.txt"), {}},
        {QStringLiteral("/etc/passwd"), {}},
        {QStringLiteral("SH 600000"), {}},
        {QString(), {}},
        {QStringLiteral("SH6000\u0000"), {}},
        {QStringLiteral("上证指数"), {}},
        {QString(65, u'A'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(TMarkForm::NoteFileName(c.code), c.file);
    }
}

TEST(MarkForm, NoteAndMarkAreSavedReadBackAndCleared)
{
    // Supplies the program directory and data service the form saves into; the note for SH600000
    // goes to Tag/SH600000.txt below it.
    OfflineProgram prog;
    auto c = makeComm(wire::kPrefixSH, QStringLiteral("600000"), QStringLiteral("浦发银行"), 0);
    const QString file = prog.path(QStringLiteral("Tag/SH600000.txt"));
    const QString note = QStringLiteral("关注季报，止损 9.50");

    {
        // With no note file and no stored mark the form starts on the prompt, mark -1, and the
        // full 140 characters free.
        TMarkForm f(nullptr, QStringLiteral("浦发银行  SH600000"));
        f.setCommodity(c.get());
        EXPECT_EQ(f.mSelectTag(), -1);
        EXPECT_TRUE(f.mShowsPrompt());
        EXPECT_EQ(f.edtHint->text(), QStringLiteral("还可以输入140个字"));
        // A plain key on the prompt clears it, then lands in the memo.
        f.mmoInfo->setFocus();
        // A key click without modifiers types the lower-case letter, so the memo holds "a" once
        // the prompt is gone.
        QTest::keyClick(f.mmoInfo, Qt::Key_A);
        EXPECT_FALSE(f.mShowsPrompt());
        EXPECT_EQ(f.mmoInfo->toPlainText(), QStringLiteral("a"));
        f.mmoInfo->setPlainText(note);
        // The hint counts what is left of 140: this note has 12 characters, so it reads 128.
        EXPECT_EQ(f.edtHint->text(), QStringLiteral("还可以输入%1个字").arg(140 - note.size()));
        // The chosen mark takes effect on OK, both on the commodity and in the stored tag records.
        f.mTagClick(7);
        f.mConfirm();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    // Written whole in the Chinese ANSI code page.
    EXPECT_EQ(readAll(file), QStringEncoder("GBK").encode(note));
    EXPECT_EQ(c->Tag(), 7);
    EXPECT_EQ(storedTag(*prog.ds, QStringLiteral("SH600000")), 7);

    {
        // A second dialog for the same security reads the saved file and mark back instead of
        // showing the prompt.
        TMarkForm f(nullptr, QStringLiteral("浦发银行  SH600000"));
        f.setCommodity(c.get());
        EXPECT_FALSE(f.mShowsPrompt());
        EXPECT_EQ(f.mmoInfo->toPlainText(), note);
        EXPECT_EQ(f.mSelectTag(), 7);
        // "清除" then OK drops both the file and the mark.
        f.mClear();
        EXPECT_EQ(f.mSelectTag(), -1);
        f.mConfirm();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(c->Tag(), -1);
    EXPECT_TRUE(prog.ds->mDocs().mReadStockTags().isEmpty());

    {
        // Only the prompt: no file, the chosen mark kept.
        TMarkForm f(nullptr, QStringLiteral("浦发银行  SH600000"));
        // A form left on its prompt has no note text, so OK writes no file but still stores mark
        // 3.
        f.setCommodity(c.get());
        f.mTagClick(3);
        f.mConfirm();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(c->Tag(), 3);
    EXPECT_EQ(storedTag(*prog.ds, QStringLiteral("SH600000")), 3);

    {
        // A note without a mark stores mark 0; Cancel changes nothing.
        TMarkForm f(nullptr, QStringLiteral("浦发银行  SH600000"));
        // After clearing, a note without a mark is confirmed, so the commodity gets 0; the second
        // form g clears and is rejected, leaving the saved "x" and mark 0 untouched.
        f.setCommodity(c.get());
        f.mClear();
        f.mmoInfo->setPlainText(QStringLiteral("x"));
        f.mConfirm();
        EXPECT_EQ(c->Tag(), 0);
        TMarkForm g(nullptr, QString());
        g.setCommodity(c.get());
        g.mClear();
        g.reject();
    }
    EXPECT_EQ(readAll(file), QByteArray("x"));
    EXPECT_EQ(c->Tag(), 0);
}

// Text longer than 140 characters is cut to 140 and the hint shows none left.
TEST(MarkForm, MemoKeepsAtMost140Characters)
{
    OfflineProgram prog;
    auto c = makeComm(wire::kPrefixSZ, QStringLiteral("000001"), QStringLiteral("平安银行"), 1);
    TMarkForm f(nullptr, QString());
    f.setCommodity(c.get());
    f.mClear();
    // 150 copies of one CJK character; only the first 140 survive.
    f.mmoInfo->setPlainText(QString(150, u'字'));
    EXPECT_EQ(f.mmoInfo->toPlainText().size(), 140);
    EXPECT_EQ(f.edtHint->text(), QStringLiteral("还可以输入0个字"));
}

// Codes that would leave the Tag folder give no file name, yet OK is still accepted and the mark
// is still applied to the commodity.
TEST(MarkForm, HostileCodeWritesNoFileAnywhereButKeepsTheMark)
{
    OfflineProgram prog;
    // A snapshot of every file under the program directory, compared after all three codes have
    // been confirmed.
    const QStringList before = filesUnder(prog.dir.path());
    for (const QString& code : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("../../Tag/x")}) {
        SCOPED_TRACE(code.toStdString());
        auto c = makeComm(wire::kPrefixSH, code, QStringLiteral("坏代码"), 0);
        TMarkForm f(nullptr, QString());
        f.setCommodity(c.get());
        EXPECT_TRUE(f.mFile().isEmpty());
        f.mClear();
        f.mmoInfo->setPlainText(QStringLiteral("note"));
        f.mTagClick(2);
        f.mConfirm();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(c->Tag(), 2);
    }
    EXPECT_EQ(filesUnder(prog.dir.path()), before);
    // Besides the snapshot, the two places a "../x" code could reach are checked directly: the
    // program directory itself and its parent.
    EXPECT_FALSE(QFileInfo::exists(prog.path(QStringLiteral("x.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(prog.dir.path() + QStringLiteral("/../x.txt")).absoluteFilePath()));
}

TEST(MarkForm, HookSwitchesAreOffWhileTheDialogExists)
{
    QList<QPair<char, bool>> calls;
    {
        TShellServices s;
        s.mKeyHook = [&](bool on) { calls.append({'k', on}); };
        s.mMouseHook = [&](bool on) { calls.append({'m', on}); };
        // Installs s as the shell services for this block; it is declared before the form, so the
        // hooks are reachable while the form is built and destroyed.
        TShellServicesScope services(s);
        TMarkForm f(nullptr, QString());
        // The base dialog switches the mouse off first, then the note form both.
        EXPECT_EQ(calls, (QList<QPair<char, bool>>{{'m', false}, {'k', false}, {'m', false}}));
    }
    // The form is destroyed before the services scope, and its teardown switches the keyboard and
    // then the mouse back on, after the three calls made at construction.
    EXPECT_EQ(calls.mid(3), (QList<QPair<char, bool>>{{'k', true}, {'m', true}}));
}

// --- about dialog ------------------------------------------------------------------------------

TEST(AboutForm, VersionFromTheVersionFileOrAClearFallback)
{
    // The version is a little-endian 32-bit word at offset 84, so bytes 84 to 87 must exist: 88
    // bytes are enough, 87 fall back to v0.0.0.0.
    QTemporaryDir dir;
    QByteArray good(100, '\x5A');
    qToLittleEndian<quint32>(0x02030B07u, good.data() + 84);
    const struct {
        const char* name;
        QByteArray bytes;   // empty: no file
        bool ok;
        QString text;
    } cases[] = {
        {"good", good, true, QStringLiteral("v2.3.11.7")},
        {"exactly 88 bytes", good.left(88), true, QStringLiteral("v2.3.11.7")},
        {"short", good.left(87), false, QStringLiteral("v0.0.0.0")},
        {"empty", QByteArray(""), false, QStringLiteral("v0.0.0.0")},
        {"missing", QByteArray(), false, QStringLiteral("v0.0.0.0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".dat"));
        // QByteArray() is null and writes no file, the "missing" case, while QByteArray("") is
        // empty but not null and writes a zero-length file.
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(writeAll(path, c.bytes));
        }
        const TEvhVersion v = TAboutForm::ReadVersion(path);
        EXPECT_EQ(v.ok, c.ok);
        EXPECT_EQ(TAboutForm::VersionText(v.version), c.text);
        // The form built with the same path shows that text; its note label is hidden exactly when
        // the read succeeded.
        TAboutForm f(nullptr, path);
        EXPECT_TRUE(f.lblVersion->text().contains(c.text));
        EXPECT_EQ(f.lblNote->isHidden(), c.ok);
        EXPECT_EQ(f.mstrCaption(), QStringLiteral("关于本系统"));
    }
}

TEST(AboutForm, ReadsTheProgramsVersionFile)
{
    // Without a path the form reads CFG/evh.dat below the program directory; 0x01000203 shows as
    // v1.0.2.3.
    OfflineProgram prog;
    QByteArray bytes(100, '\0');
    qToLittleEndian<quint32>(0x01000203u, bytes.data() + 84);
    ASSERT_TRUE(writeAll(prog.path(QStringLiteral("CFG/evh.dat")), bytes));
    TAboutForm f(nullptr);
    EXPECT_TRUE(f.mVersion().ok);
    EXPECT_EQ(TAboutForm::VersionText(f.mVersion().version), QStringLiteral("v1.0.2.3"));
}

// --- news ticker --------------------------------------------------------------------------------------

TEST(RollInfo, ParsesLinesWithAndWithoutByteOrderMark)
{
    // Three pieces: a line ending in \n, one ending in \r\n whose \r is dropped, and a trailing
    // "未完" with no line feed, which never becomes an entry.
    const QByteArray body = QStringLiteral("101\t沪指收涨\n102\t两市\t成交放量\r\n未完").toUtf8();
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        {"no mark", body, {QStringLiteral("101\t沪指收涨"), QStringLiteral("102\t两市\t成交放量")}},
        {"mark", QByteArray("\xEF\xBB\xBF") + body, {QStringLiteral("101\t沪指收涨"), QStringLiteral("102\t两市\t成交放量")}},
        // Without a mark the first three bytes are text, not skipped.
        {"ascii start", QByteArray("2025-12-12 news\nnext\n"), {QStringLiteral("2025-12-12 news"), QStringLiteral("next")}},
        {"only a mark", QByteArray("\xEF\xBB\xBF"), {}},
        {"empty", QByteArray(), {}},
        {"no line feed", QByteArray("one line without end"), {}},
        {"empty lines", QByteArray("\n\na\n"), {QString(), QString(), QStringLiteral("a")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseRollInfo(c.bytes), c.entries);
    }
}

TEST(RollInfo, EntrySplitsIntoIdentifierAndTextAndLinks)
{
    // The first tab splits identifier from text and later tabs become two spaces; without a tab,
    // or with an empty identifier, there is no link, and RollLink returns an empty string.
    const struct {
        QString line;
        QString id;
        QString text;
        QString link;
    } cases[] = {
        {QStringLiteral("101\t沪指收涨"), QStringLiteral("101"), QStringLiteral("沪指收涨"), QStringLiteral("http://roll/101.xml")},
        {QStringLiteral("7\ta\tb\tc"), QStringLiteral("7"), QStringLiteral("a  b  c"), QStringLiteral("http://roll/7.xml")},
        {QStringLiteral("没有编号的一行"), QString(), QStringLiteral("没有编号的一行"), QString()},
        {QStringLiteral("\t只有文字"), QString(), QStringLiteral("只有文字"), QString()},
        // An identifier stays one path segment of the address.
        {QStringLiteral("../a b?c\tx"), QStringLiteral("../a b?c"), QStringLiteral("x"), QStringLiteral("http://roll/..%2Fa%20b%3Fc.xml")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const TRollEntry e = SplitRollEntry(c.line);
        EXPECT_EQ(e.strID, c.id);
        EXPECT_EQ(e.strText, c.text);
        // The identifier is percent-encoded as one path segment ("/" as %2F, space as %20, "?" as
        // %3F) and ".xml" is appended to the base.
        EXPECT_EQ(RollLink(QStringLiteral("http://roll/"), e.strID), c.link);
    }
}

namespace {

struct TickerFixture : ::testing::Test {
    void SetUp() override
    {
        // An 800-pixel strip, the width every position in the ticker tests is measured against.
        panel.resize(800, 24);
        // The base address that RollLink joins with an entry identifier when a label is clicked.
        panel.mSetRollURL(QStringLiteral("http://roll/"));
    }
    // The x just past label i's right edge; each following label starts at this value plus the
    // spacing.
    int right(int i) const { return panel.mPMDLabels[i]->x() + panel.mPMDLabels[i]->width(); }
    TPMDPanel panel;
};

}  // namespace

TEST_F(TickerFixture, ALabelDrawsItsTextAsAPlainLabelWouldAndFollowsNewTexts)
{
    // Setting entries only queues them; the timer tick moves them onto the labels.
    panel.mSetEntries({QStringLiteral("1\t沪指收涨 1.2%")});
    panel.PMDTimerTimer();
    TPMDLabel* l = panel.mPMDLabels[0];
    QLabel plain;
    // A plain label with the ticker's grey text on black, given the same font, is the reference
    // picture.
    plain.setStyleSheet(QStringLiteral("color:#C3C3C3;background:black;"));
    plain.setFont(l->font());
    // The same glyphs at the same places (blending over a transparent
    // picture shades the glyphs' edges a little differently).
    auto compare = [&] {
        plain.setText(l->text());
        plain.resize(l->size());
        // The ticker label is rendered over black RGB32 so its transparent background resolves
        // like the reference's black one.
        QImage mine(l->size(), QImage::Format_RGB32);
        mine.fill(Qt::black);
        l->render(&mine, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage ref = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (ref.size() != mine.size()) return false;
        QRect inkMine, inkRef;
        int worst = 0;
        for (int y = 0; y < ref.height(); ++y)
            for (int x = 0; x < ref.width(); ++x) {
                const QColor a = mine.pixelColor(x, y), b = ref.pixelColor(x, y);
                // The text is grey, so the green channel alone decides; pixels above 0x60 count as
                // ink, the ink boxes must agree within one pixel and no pixel may differ by more
                // than 0x30.
                worst = std::max(worst, std::abs(a.green() - b.green()));
                if (a.green() > 0x60) inkMine |= QRect(x, y, 1, 1);
                if (b.green() > 0x60) inkRef |= QRect(x, y, 1, 1);
            }
        auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        return !inkRef.isEmpty() && near(inkMine.left(), inkRef.left()) && near(inkMine.right(), inkRef.right()) &&
               near(inkMine.top(), inkRef.top()) && near(inkMine.bottom(), inkRef.bottom()) && worst <= 0x30;
    };
    EXPECT_TRUE(compare());
    // Moving draws the same picture; a new text is drawn anew.
    panel.PMDTimerTimer();
    EXPECT_TRUE(compare());
    // The width is adjusted with the text, as the layout of the strip depends on label widths.
    l->setText(QStringLiteral("深成指收跌"));
    l->adjustSize();
    EXPECT_TRUE(compare());
}

TEST_F(TickerFixture, EntriesEnterFromTheRightSpacedToFillTheStripAndCycle)
{
    // Before any entries the panel already owns kInitialLabels labels.
    ASSERT_EQ(panel.mPMDLabels.size(), TPMDPanel::kInitialLabels);
    panel.mSetEntries({QStringLiteral("1\t甲"), QStringLiteral("2\t乙"), QStringLiteral("3\t丙")});
    EXPECT_EQ(panel.miPMDNewCnt, 3);
    panel.PMDTimerTimer();   // nothing old on screen: the new entries come in at once
    ASSERT_EQ(panel.miPMDCount, 3);
    EXPECT_EQ(panel.miPMDNewCnt, 0);
    EXPECT_EQ(panel.mPMDLabels[0]->text(), QStringLiteral("甲"));
    // The first label enters one pixel inside the right edge of the 800-wide strip.
    EXPECT_EQ(panel.mPMDLabels[0]->x(), 799);
    // Short labels: the spacing grows so that the loop is longer than the strip.
    const int sp = panel.miPMDInterval;
    EXPECT_GT(sp, TPMDPanel::kInitialSpacing);
    int loop = 0;
    for (int i = 0; i < 3; ++i) loop += panel.mPMDLabels[i]->width() + sp;
    // For every label the loop length minus that label's width is at least the strip width, the
    // condition the grown spacing has to meet.
    for (int i = 0; i < 3; ++i) EXPECT_GE(loop - panel.mPMDLabels[i]->width(), 800);
    EXPECT_EQ(panel.mPMDLabels[1]->x(), right(0) + sp);
    EXPECT_EQ(panel.mPMDLabels[2]->x(), right(1) + sp);
    // Labels beyond the three entries stay hidden.
    for (int i = 3; i < panel.mPMDLabels.size(); ++i) EXPECT_TRUE(panel.mPMDLabels[i]->isHidden());

    panel.PMDTimerTimer();
    // Each tick moves the labels one pixel left, 799 to 798.
    EXPECT_EQ(panel.mPMDLabels[0]->x(), 798);

    // Once the first label has left the strip it comes back after the last one.
    int guard = 0, before = 0;
    // Runs while label 0 keeps moving left and stops on the tick it jumps back; the guard caps the
    // loop at 5000 ticks.
    do {
        before = panel.mPMDLabels[0]->x();
        panel.PMDTimerTimer();
    } while (panel.mPMDLabels[0]->x() < before && ++guard < 5000);
    // The last position before the jump is exactly minus the width, so the label had fully left
    // the left edge.
    EXPECT_EQ(before, -panel.mPMDLabels[0]->width());
    EXPECT_EQ(panel.mPMDLabels[0]->x(), right(2) + sp);
    // Cycling keeps the spacing found when the entries came in.
    EXPECT_EQ(panel.miPMDInterval, sp);
}

TEST_F(TickerFixture, NewEntriesWaitUntilTheOldOnesHaveLeft)
{
    panel.mSetEntries({QStringLiteral("1\t甲")});
    panel.PMDTimerTimer();
    const int spacing = panel.miPMDInterval;
    // Entries set while old ones are on screen are only queued: after a tick the first label still
    // shows 甲 and two entries wait.
    panel.mSetEntries({QStringLiteral("5\t新的一条"), QStringLiteral("6\t又一条")});
    panel.PMDTimerTimer();
    EXPECT_EQ(panel.mPMDLabels[0]->text(), QStringLiteral("甲"));
    EXPECT_EQ(panel.miPMDNewCnt, 2);
    int guard = 0;
    while (panel.miPMDNewCnt > 0 && ++guard < 5000) panel.PMDTimerTimer();
    EXPECT_EQ(panel.mPMDLabels[0]->text(), QStringLiteral("新的一条"));
    EXPECT_EQ(panel.mPMDLabels[1]->text(), QStringLiteral("又一条"));
    EXPECT_EQ(panel.miPMDCount, 2);
    EXPECT_GE(panel.miPMDInterval, spacing);   // the spacing never shrinks
}

// A file with no complete entry makes mLoadRoll return false and leaves both the queue and the
// labels as they were.
TEST_F(TickerFixture, FileWithoutEntriesLeavesTheTickerAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rollinfo.txt"));
    ASSERT_TRUE(writeAll(path, QStringLiteral("9\t第一条\n").toUtf8()));
    // A valid file is queued by mLoadRoll and shown by the next tick.
    ASSERT_TRUE(panel.mLoadRoll(path));
    panel.PMDTimerTimer();
    for (const QByteArray& bad : {QByteArray(), QByteArray("no line feed"), QByteArray("\xEF\xBB\xBF")}) {
        ASSERT_TRUE(writeAll(path, bad));
        EXPECT_FALSE(panel.mLoadRoll(path));
        EXPECT_EQ(panel.miPMDNewCnt, 0);
        EXPECT_EQ(panel.mPMDLabels[0]->text(), QStringLiteral("第一条"));
    }
    // A file that does not exist is refused the same way, and the single shown entry remains.
    EXPECT_FALSE(panel.mLoadRoll(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(panel.miPMDCount, 1);
}

// A click opens the link through the shell services only when the entry has an identifier; "无链接"
// has no tab and so no link.
TEST_F(TickerFixture, ClickOnAnEntryWithALinkOpensIt)
{
    QStringList opened;
    TShellServices s;
    s.mOpenLink = [&](const QString& url) { opened << url; };
    TShellServicesScope services(s);
    panel.mSetEntries({QStringLiteral("42\t有链接"), QStringLiteral("无链接")});
    panel.PMDTimerTimer();
    QTest::mouseClick(panel.mPMDLabels[1], Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(panel.mPMDLabels[0], Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://roll/42.xml")});
}

// --- index bar ------------------------------------------------------------------------------------------

TEST(IndexBar, TextsAndColourOfAQuote)
{
    // Turnover is amount over 1e8 with one decimal plus 亿: 456789000000 gives 4567.89, shown
    // 4567.9; 12.34 over 3900 gives 0.316%, shown 0.32%.
    const struct {
        float last, prev;
        int64_t amount;
        const char *price, *change, *percent, *turnover;
        QColor color;
    } cases[] = {
        {3912.34f, 3900.00f, 456789000000, "3912.34", "12.34", "0.32%", "4567.9亿", QColor(255, 85, 85)},
        {13000.5f, 13100.5f, 98765432100, "13000.50", "-100.00", "-0.76%", "987.7亿", QColor(56, 227, 100)},
        {2500.0f, 2500.0f, 0, "2500.00", "0.00", "0.00%", "0.0亿", QColor(255, 255, 255)},
        {10.0f, 0.0f, 50000000, "10.00", "10.00", "-", "0.5亿", QColor(255, 85, 85)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        // A fresh commodity per case, so no value carries over from the previous row.
        auto comm = makeComm(wire::kPrefixSH, QStringLiteral("000001"), QStringLiteral("上证指数"), 0);
        comm->set_msNew(c.last);
        comm->set_msLastClose(c.prev);
        comm->set_mi64Amount(c.amount);
        const TIndexBarTexts t = IndexBarTexts(*comm);
        EXPECT_TRUE(t.bValid);
        EXPECT_EQ(t.strPrice, QString::fromUtf8(c.price));
        EXPECT_EQ(t.strChange, QString::fromUtf8(c.change));
        EXPECT_EQ(t.strPercent, QString::fromUtf8(c.percent));
        EXPECT_EQ(t.strAmount, QString::fromUtf8(c.turnover));
        EXPECT_EQ(t.color, c.color);
    }
}

TEST(IndexBar, GroupsShareTheBarAndPlaceTheirValues)
{
    TIndexBar bar;
    bar.resize(900, 26);
    // 900 pixels split into three groups of 300, so group 1 starts at 300.
    EXPECT_EQ(bar.mGroupRect(1), QRect(300, 0, 300, 26));
    // Group 1's value positions lie 30, 108, 165 and 225 pixels into the group.
    EXPECT_EQ(bar.mValueX(1), (QList<int>{330, 408, 465, 525}));
    auto* trailing = new QWidget;
    trailing->setFixedWidth(300);
    // The trailing widget takes its fixed 300 pixels at the right end, leaving 600 for three
    // groups of 200, so group 2 starts at 400.
    bar.setTrailingWidget(trailing);
    EXPECT_EQ(bar.mGroupRect(2), QRect(400, 0, 200, 26));
    EXPECT_EQ(trailing->geometry(), QRect(600, 0, 300, 26));
}

// --- notices ------------------------------------------------------------------------

// The waiting notices: first in first out, a notice already waiting is not
// queued twice, and the queue keeps the newest kMax.
TEST(NoticeQueue, FirstInFirstOutWithoutDuplicatesAndCapped)
{
    TNoticeQueue q;
    auto rec = [](int i) { return TNoticeRec{QStringLiteral("t%1").arg(i), QStringLiteral("c"), QString(), QString()}; };
    EXPECT_TRUE(q.mPush(rec(1)));
    EXPECT_TRUE(q.mPush(rec(2)));
    // The same record while it is still waiting is refused.
    EXPECT_FALSE(q.mPush(rec(1)));
    TNoticeRec r;
    ASSERT_TRUE(q.mTake(r));
    EXPECT_EQ(r.strTitle, QStringLiteral("t1"));
    ASSERT_TRUE(q.mTake(r));
    EXPECT_EQ(r.strTitle, QStringLiteral("t2"));
    EXPECT_FALSE(q.mTake(r));
    // Pushes t0 to t(kMax+6) into an empty queue; the oldest seven are dropped, so t7 comes out
    // first.
    for (int i = 0; i < TNoticeQueue::kMax + 7; ++i) q.mPush(rec(i));
    EXPECT_EQ(q.mCount(), TNoticeQueue::kMax);
    ASSERT_TRUE(q.mTake(r));
    EXPECT_EQ(r.strTitle, QStringLiteral("t7"));
}

// The server's text is shown as text; the detail opens web addresses only.
TEST(PopNoticeForm, ShowsPlainTextAndOpensOnlyWebLinks)
{
    const struct {
        const char* url;
        bool opens;
    } cases[] = {{"http://127.0.0.1/n?id=1&a=b", true}, {"https://example.com/x", true}, {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false}, {"local:page.htm", false}, {"", false}, {"http://", false}};
    for (const auto& c : cases) {
        // A fresh parent per case; the notice is its child widget, so Qt deletes it with the
        // parent.
        QWidget main;
        main.resize(800, 600);
        auto* pop = new TPopNoticeForm(&main, TNoticeRec{QStringLiteral("<i>t</i>"), QStringLiteral("<img src=x>内容"),
                                                         QString::fromLatin1(c.url), QString()});
        QString opened;
        pop->FOnDetail = [&opened](const QString& url) { opened = url; };
        EXPECT_EQ(pop->mTitle(), QStringLiteral("<i>t</i>"));
        EXPECT_EQ(pop->mContent(), QStringLiteral("<img src=x>内容"));
        // Every label uses plain text, so the tags in title and content are shown as characters,
        // not interpreted.
        for (QLabel* l : pop->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
        pop->mOpenDetail();
        EXPECT_EQ(!opened.isEmpty(), c.opens) << c.url;
    }
}

// An empty movement list (the data service reports empty answers too)
// changes nothing; rows follow the list.
TEST(ShortWizard, AnEmptyListChangesNothingAndRowsFollowTheList)
{
    TShortWizForm wiz(nullptr);
    // An empty list leaves the grid with no rows.
    wiz.mUpdateDate({});
    EXPECT_EQ(wiz.mRowCount(), 0);
    TShortNotice n;
    n.mstrName = QStringLiteral("浦发银行");
    // In this test 931 shows as "09:31", data 57 as "5.7%", and type 0 as "火箭发射".
    n.m_time = 931;
    n.mType = 0;
    n.mcData = 57;
    wiz.mUpdateDate({n, n});
    ASSERT_EQ(wiz.mRowCount(), 2);
    EXPECT_EQ(wiz.mRowTexts(0), (QStringList{"09:31", "浦发银行", "火箭发射", "5.7%"}));
    TShortWizLabels labels;
    // The labels join name and type with a space and show the data value on its own.
    labels.mShow(n);
    EXPECT_EQ(labels.mWizardText(), QStringLiteral("浦发银行 火箭发射"));
    EXPECT_EQ(labels.mDataText(), QStringLiteral("5.7%"));
}
