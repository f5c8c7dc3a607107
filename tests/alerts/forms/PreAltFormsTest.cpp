// The alert dialog and the callers' steps around it (new, edit, cancel,
// remove, the limit of 30), and the notice window's rows, keys and
// double-click.
#include "shell/forms/FormsTestUtil.h"

#include "alerts/PreAlertRules.h"
#include "alerts/forms/PreAltHintForm.h"
#include "alerts/forms/PreAltSetForm.h"
#include "lists/widgets/QxListView.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using formstest::HintSink;
using formstest::makeComm;
using formstest::OfflineProgram;

namespace {

// Runs `act` on the alert dialog once it is shown modally.
void onDialog(std::function<void(TPreAltSetForm&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<TPreAltSetForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(*dlg);
    });
}

std::unique_ptr<TCommodity> stock(float last, float close)
{
    auto c = makeComm(wire::kPrefixSH, QStringLiteral("600000"), QStringLiteral("浦发银行"), 0);
    c->set_mbyPrec(2);
    c->set_msLastClose(close);
    c->set_msNew(last);
    return c;
}

TPreAlertRecord alertOf(const QString& code)
{
    TPreAlertRecord r;
    r.mstrCode = code;
    r.mbHasRaiseUp = true;
    r.msRaiseUp = 5;
    return r;
}

}  // namespace

TEST(PreAltSetForm, ShowsTheRecordAndWritesTheTickedRowsOnOk)
{
    OfflineProgram prog;
    HintSink hints;
    auto c = stock(10.5f, 10.0f);
    TPreAlertRecord r;
    r.mbHasRaiseDown = true;
    r.msRaiseDown = 2.5f;
    TPreAltSetForm dlg(nullptr);
    dlg.mSetCommodity(c.get());
    dlg.mPreAlertRecord = &r;
    dlg.mShowRecord();
    EXPECT_EQ(dlg.lblName->text(), QStringLiteral("浦发银行 600000"));
    EXPECT_EQ(dlg.lblPrice->text(), QStringLiteral("10.50"));
    EXPECT_EQ(dlg.lblRise->text(), QStringLiteral("+0.50"));
    EXPECT_EQ(dlg.lblRisePercent->text(), QStringLiteral("+5.00"));
    EXPECT_TRUE(dlg.chkRows[prealert::acRaiseDown]->isChecked());
    EXPECT_EQ(dlg.edtRows[prealert::acRaiseDown]->text(), QStringLiteral("2.5"));
    EXPECT_FALSE(dlg.edtRows[prealert::acPrice]->isEnabled());

    // A click on a row's label ticks it; a price of 0 is refused.
    dlg.show();
    QTest::mouseClick(dlg.lblRows[prealert::acPrice], Qt::LeftButton);
    EXPECT_TRUE(dlg.chkRows[prealert::acPrice]->isChecked());
    EXPECT_TRUE(dlg.edtRows[prealert::acPrice]->isEnabled());
    dlg.mConfirm();
    EXPECT_EQ(hints.hints, QStringList{QStringLiteral("最新价错误|价格必须大于0")});
    EXPECT_FALSE(r.mbHasPrice);

    dlg.edtRows[prealert::acPrice]->setText(QStringLiteral("11"));
    dlg.chkRows[prealert::acRaiseDown]->setChecked(false);
    dlg.mConfirm();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(r.mbHasPrice);
    EXPECT_FLOAT_EQ(r.msPrice, 11.0f);
    EXPECT_EQ(r.miPriceTag, 1);          // 11 is above 10.50: waits for the rise
    EXPECT_FALSE(r.mbHasRaiseDown);

    // A halted security shows "--".
    c->set_msNew(0);
    dlg.mDispDynaInfo(c.get());
    EXPECT_EQ(dlg.lblPrice->text(), QStringLiteral("--"));
}

TEST(PreAltSetForm, CallersStepsAddEditRemoveAndTheLimit)
{
    OfflineProgram prog;
    HintSink hints;
    TDataService& ds = *prog.ds;
    ds.mLoadPreAlerts();
    auto c = stock(10.5f, 10.0f);

    // Cancel on a new record leaves none; the lists' column never creates one.
    onDialog([](TPreAltSetForm& d) { d.reject(); });
    EXPECT_FALSE(EditPreAlert(nullptr, ds, c.get(), true));
    EXPECT_TRUE(ds.FPreAlerts().isEmpty());
    EXPECT_FALSE(EditPreAlert(nullptr, ds, c.get(), false));

    // OK with a ticked row adds it and saves the file at once.
    onDialog([](TPreAltSetForm& d) {
        d.chkRows[prealert::acChangeRate]->setChecked(true);
        d.edtRows[prealert::acChangeRate]->setText(QStringLiteral("3"));
        d.mConfirm();
    });
    EXPECT_TRUE(EditPreAlert(nullptr, ds, c.get(), true));
    ASSERT_EQ(ds.FPreAlerts().size(), 1);
    EXPECT_EQ(ds.FPreAlerts()[0].mstrCode, QStringLiteral("SH600000"));
    QFile f(prog.path(QStringLiteral("CFG/PreAlert.dat")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("ChangeRate"));

    // At 30 alerts a new one is refused, the existing one stays editable.
    for (int i = 1; i < 30; ++i) ds.FPreAlerts().append(alertOf(QStringLiteral("SZ%1").arg(i, 6, 10, QLatin1Char('0'))));
    auto other = makeComm(wire::kPrefixSH, QStringLiteral("600001"), QStringLiteral("邯郸钢铁"), 0);
    EXPECT_FALSE(EditPreAlert(nullptr, ds, other.get(), true));
    EXPECT_EQ(hints.hints, QStringList{QStringLiteral("个股预警|预警数量超过上限30")});
    onDialog([](TPreAltSetForm& d) {
        EXPECT_TRUE(d.chkRows[prealert::acChangeRate]->isChecked());
        d.chkRows[prealert::acChangeRate]->setChecked(false);   // nothing left: the alert goes
        d.mConfirm();
    });
    EXPECT_TRUE(EditPreAlert(nullptr, ds, c.get(), false));
    EXPECT_EQ(ds.FPreAlerts().size(), 29);
    EXPECT_EQ(ds.mFindPreAlert(QStringLiteral("sh600000")), -1);
}

TEST(PreAltHintForm, RowsKeysAndDoubleClickOpenTheNotice)
{
    TPreAltHintForm form(nullptr, QStringLiteral("个股预警"));
    QList<TPreAlertNotice> notices;
    for (int i = 0; i < 30; ++i) {
        TPreAlertNotice n;
        n.mstrCode = QStringLiteral("SH6000%1").arg(i, 2, 10, QLatin1Char('0'));
        n.mstrTime = QStringLiteral("12-15 10:%1:00").arg(i, 2, 10, QLatin1Char('0'));
        n.mstrName = QStringLiteral("股票(%1)").arg(i);
        n.mstrContent = QStringLiteral("价格达到10.00元或以上");
        notices.append(n);
    }
    // Filled while hidden (the first notices): every row stays in view.
    form.mUpdateDate(notices.mid(0, 2));
    form.mPlaceAt(QPoint(40, 30));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.mList->CurrentRowIndex(), 0);
    EXPECT_EQ(form.pos(), QPoint(40, 30));
    form.mUpdateDate(notices);
    ASSERT_EQ(form.mList->ItemCount(), 30);
    const int fit = form.mList->ListRowCount();
    ASSERT_GT(fit, 3);
    ASSERT_LT(fit, 30);
    EXPECT_EQ(form.mList->CurrentRowIndex(), 30 - fit);   // the newest in view

    // Up from nothing starts at the last visible row; Down past the end stays.
    QTest::keyClick(&form, Qt::Key_Up);
    EXPECT_EQ(form.mList->SelectedIndex(), 29);
    QTest::keyClick(&form, Qt::Key_Down);
    EXPECT_EQ(form.mList->SelectedIndex(), 29);
    for (int i = 0; i < fit; ++i) form.mMoveSelection(-1);
    EXPECT_EQ(form.mList->SelectedIndex(), 29 - fit);
    EXPECT_EQ(form.mList->CurrentRowIndex(), 29 - fit);   // scrolled to show it

    QString opened;
    form.mOnOpen = [&](const TPreAlertNotice& n) { opened = n.mstrCode; };
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(opened, notices[29 - fit].mstrCode);

    form.close();                                    // only hides
    EXPECT_FALSE(form.isVisible());
    form.btnClear->click();
    EXPECT_EQ(form.mList->ItemCount(), 0);
}
