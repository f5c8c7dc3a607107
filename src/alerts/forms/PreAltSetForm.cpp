/*
 * Edits one security's price alert record in a dialog and stores it back in the data service's
 * alert list. The header shows the security's name, price, change and change percent, coloured
 * against the last close and refreshed by mDispDynaInfo. Each of the four condition rows has a
 * checkbox that enables its number edit, and clicking a row's label toggles that checkbox.
 * mShowRecord loads the record into the controls on every show. mConfirm checks the price, writes
 * each row back and decides each set condition's tag against the current quote. EditPreAlert runs
 * the dialog on a copy of the record and then replaces, appends or removes the record in the list.
 */
#include "alerts/forms/PreAltSetForm.h"

#include "alerts/PreAlertRules.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "shell/frames/QxFonts.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Prices below this count as no price at all.
constexpr double kTinyPrice = 0.000001;
const char* kFlatColor = "#808080";

struct RowText {
    const char* lead;
    const char* tail;
};
// Row order must follow prealert::TCondition, since rows are indexed by that enum.
constexpr RowText kRows[prealert::kConditionCount] = {
    {"最新价达到", "时候，进行预警提醒。"},
    {"最新涨幅达到", "%时，进行预警提醒。"},
    {"最新跌幅达到", "%时，进行预警提醒。"},
    {"最新换手率达到", "%时，进行预警提醒。"},
};

// Values within the utility's tolerance of the reference are shown grey. All others take the
// up/down colour, as a "#rrggbb" name.
QString colourOf(double AValue, double ARef)
{
    if (std::fabs(AValue - ARef) < TVelupUtils::kUpDownTolerance) return QString::fromLatin1(kFlatColor);
    const TColor c = TVelupUtils::GetUpDownColor(AValue, ARef);
    return TColorToQColor(c).name();
}

// Only values above kTinyPrice get a plus sign; negatives already carry their minus, and zero
// stays unsigned.
QString signedText(double AValue, const QString& AText)
{
    return AValue > kTinyPrice ? QStringLiteral("+") + AText : AText;
}

}  // namespace

TPreAltSetForm::TPreAltSetForm(QWidget* AOwner) : TQxBaseDialogForm(AOwner, QStringLiteral("预警设置"))
{
    SetCaption(QStringLiteral("预警设置"));
    setClientSize(400, 292);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#39424F;}"));
    const QFont font = qxfont::pixelFont(QStringLiteral("宋体"), 13);

    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(16, 10, 16, 12);
    v->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    lblName = new QLabel(pnlCenter);
    lblPrice = new QLabel(pnlCenter);
    lblRise = new QLabel(pnlCenter);
    lblRisePercent = new QLabel(pnlCenter);
    for (QLabel* l : {lblName, lblPrice, lblRise, lblRisePercent}) {
        l->setFont(qxfont::pixelFont(QStringLiteral("微软雅黑"), 14));
        head->addWidget(l);
    }
    head->addStretch(1);
    v->addLayout(head);

    auto* line = new QWidget(pnlCenter);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#D0D4DA;"));
    v->addWidget(line);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    for (int i = 0; i < prealert::kConditionCount; ++i) {
        chkRows[size_t(i)] = new QCheckBox(pnlCenter);
        lblRows[size_t(i)] = new QLabel(QString::fromUtf8(kRows[i].lead), pnlCenter);
        edtRows[size_t(i)] = new QLineEdit(QStringLiteral("0"), pnlCenter);
        auto* tail = new QLabel(QString::fromUtf8(kRows[i].tail), pnlCenter);
        QLineEdit* e = edtRows[size_t(i)];
        e->setFixedWidth(90);
        e->setMaxLength(12);
        // Accepts 0 to 99999999.99 with at most two decimals in the C locale, so the decimal point
        // is always '.', matching how mConfirm parses. Text still being typed, such as an empty
        // field, can remain when the user confirms.
        auto* val = new QDoubleValidator(0, 99999999.99, 2, e);
        val->setNotation(QDoubleValidator::StandardNotation);
        val->setLocale(QLocale::c());
        e->setValidator(val);
        // The edit stays disabled until its row's checkbox is ticked; the toggled connection below
        // keeps the two in step.
        e->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{chkRows[size_t(i)], lblRows[size_t(i)], e, tail}) w->setFont(font);
        // This filter turns a left click on the label into a checkbox toggle (see eventFilter).
        lblRows[size_t(i)]->installEventFilter(this);
        lblRows[size_t(i)]->setCursor(Qt::PointingHandCursor);
        connect(chkRows[size_t(i)], &QCheckBox::toggled, e, &QLineEdit::setEnabled);
        grid->addWidget(chkRows[size_t(i)], i, 0);
        grid->addWidget(lblRows[size_t(i)], i, 1);
        grid->addWidget(e, i, 2);
        grid->addWidget(tail, i, 3);
    }
    grid->setColumnStretch(4, 1);
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(qxdlg::OkCancelRow(pnlCenter, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &TPreAltSetForm::mConfirm);
    connect(btnCancel, &QPushButton::clicked, this, &TPreAltSetForm::reject);
}

void TPreAltSetForm::mSetCommodity(TCommodity* ACommodity)
{
    FCommodity = ACommodity;
    fillHeader();
}

void TPreAltSetForm::mDispDynaInfo(TCommodity* ACommodity)
{
    // Quotes for any other security, compared by full code without regard to case, are ignored.
    if (!ACommodity || !FCommodity
        || ACommodity->mstrFullCode().compare(FCommodity->mstrFullCode(), Qt::CaseInsensitive) != 0)
        return;
    fillHeader();
}

void TPreAltSetForm::fillHeader()
{
    const TCommodity* c = FCommodity;
    if (!c) return;
    lblName->setText(c->mstrName() + QLatin1Char(' ') + c->mstrCode());
    // Without a usable price, all three values show "--" in grey and no change is computed.
    if (c->msNew() < kTinyPrice) {
        for (QLabel* l : {lblPrice, lblRise, lblRisePercent}) {
            l->setText(QStringLiteral("--"));
            l->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(kFlatColor)));
        }
        return;
    }
    const int prec = c->mbyPrec();
    lblPrice->setText(QString::number(double(c->msNew()), 'f', prec));
    lblPrice->setStyleSheet(QStringLiteral("color:%1;").arg(colourOf(c->msNew(), c->msLastClose())));
    const double rise = c->msRise();
    // The change and the change percent share one colour, taken from the change's sign.
    const QString riseColour = colourOf(rise, 0);
    lblRise->setText(signedText(rise, QString::number(rise, 'f', prec)));
    lblRise->setStyleSheet(QStringLiteral("color:%1;").arg(riseColour));
    const double pct = c->msRisePercent();
    lblRisePercent->setText(signedText(pct, QString::number(pct, 'f', 2)));
    lblRisePercent->setStyleSheet(QStringLiteral("color:%1;").arg(riseColour));
}

void TPreAltSetForm::mShowRecord()
{
    if (!mPreAlertRecord) return;
    for (int i = 0; i < prealert::kConditionCount; ++i) {
        const prealert::TCondRef c = prealert::condOf(*mPreAlertRecord, prealert::TCondition(i));
        chkRows[size_t(i)]->setChecked(c.has);
        edtRows[size_t(i)]->setEnabled(c.has);
        // "0.##": up to two decimals, no trailing zeros.
        edtRows[size_t(i)]->setText(c.has ? QString::number(std::round(double(c.value) * 100) / 100, 'f', 2)
                                                  .remove(QRegularExpression(QStringLiteral("\\.?0+$")))
                                          : QStringLiteral("0"));
        // An empty result from the trimming falls back to "0".
        if (edtRows[size_t(i)]->text().isEmpty()) edtRows[size_t(i)]->setText(QStringLiteral("0"));
    }
}

void TPreAltSetForm::showEvent(QShowEvent* e)
{
    TQxBaseDialogForm::showEvent(e);
    // Every showing reloads the controls from the record, so edits that were not confirmed are
    // discarded.
    mShowRecord();
}

bool TPreAltSetForm::eventFilter(QObject* o, QEvent* e)
{
    for (int i = 0; i < prealert::kConditionCount; ++i) {
        if (o == lblRows[size_t(i)] && e->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            chkRows[size_t(i)]->toggle();
            // The release is consumed so the label does nothing else with it.
            return true;
        }
    }
    return TQxBaseDialogForm::eventFilter(o, e);
}

void TPreAltSetForm::mConfirm()
{
    if (!mPreAlertRecord) return;
    auto number = [this](int i, bool* ok) { return QLocale::c().toDouble(edtRows[size_t(i)]->text().trimmed(), ok); };
    bool ok = false;
    const double price = number(prealert::acPrice, &ok);
    // The price row must parse and be at least kTinyPrice; the negated comparison also rejects
    // NaN. Other rows are not checked here; an unparsable or invalid value becomes 0.
    if (chkRows[prealert::acPrice]->isChecked() && (!ok || !(price >= kTinyPrice))) {
        qxdlg::ShowHint(this, QStringLiteral("价格必须大于0"), QStringLiteral("最新价错误"));
        edtRows[prealert::acPrice]->setFocus();
        return;
    }
    // Without a security, the default quote is used: not live, price 0, rise 0, turnover -1.
    const prealert::TAlertQuote q = FCommodity ? prealert::quoteOf(*FCommodity) : prealert::TAlertQuote{};
    for (int i = 0; i < prealert::kConditionCount; ++i) {
        const prealert::TCondRef c = prealert::condOf(*mPreAlertRecord, prealert::TCondition(i));
        c.has = chkRows[size_t(i)]->isChecked();
        // An unticked row keeps its old value and tag; only its flag is cleared.
        if (!c.has) continue;
        const double v = number(i, &ok);
        c.value = ok && prealert::validThreshold(v) ? float(v) : 0.0f;
        // Every confirm decides the tag again. For example, a price threshold of 12.50 against a
        // price of 12.30 at two decimals gives 1250 - 1230 >= 0, so the tag is 1 and the alert
        // waits for the price to rise to the threshold.
        c.tag = prealert::decide(prealert::TCondition(i), c.value, q);
    }
    accept();
}

// Returns true only when the alert list was changed and mDoExcutePreAlert was called.
bool EditPreAlert(QWidget* AOwner, TDataService& ADataService, TCommodity* ACommodity, bool AMayCreate)
{
    if (!ACommodity) return false;
    QList<TPreAlertRecord>& alerts = ADataService.FPreAlerts();
    const int found = ADataService.mFindPreAlert(ACommodity->mstrFullCode());
    if (found < 0 && !AMayCreate) return false;
    // The limit holds back new alerts only: the ones set stay editable.
    if (found < 0 && alerts.size() >= prealert::kMaxAlerts) {
        qxdlg::ShowHint(AOwner, QStringLiteral("预警数量超过上限30"), QStringLiteral("个股预警"));
        return false;
    }
    // The dialog works on a copy, so cancelling leaves the list untouched.
    TPreAlertRecord record = found >= 0 ? alerts[found] : TPreAlertRecord{};
    if (found < 0) record.mstrCode = ACommodity->mstrFullCode();
    TPreAltSetForm dlg(AOwner);
    dlg.mSetCommodity(ACommodity);
    dlg.mPreAlertRecord = &record;
    if (dlg.exec() != QDialog::Accepted) return false;
    // The list may have changed while the dialog was open.
    const int now = ADataService.mFindPreAlert(record.mstrCode);
    // A record with conditions replaces the stored one, or is appended while the list is under the
    // limit. A record with none removes the stored one. Anything else changes nothing and returns
    // false.
    if (prealert::hasAnyCondition(record)) {
        if (now >= 0) alerts[now] = record;
        else if (alerts.size() < prealert::kMaxAlerts) alerts.append(record);
        else return false;
    } else if (now >= 0) {
        alerts.removeAt(now);
    } else {
        return false;
    }
    ADataService.mDoExcutePreAlert();
    return true;
}
