/*
 * Collects the watch lists of other programs under AHome, counting only codes the registry knows,
 * and shows one row per list with a check box, source name, user name and count. OK accepts only
 * when a row is ticked; afterwards mImportInto gathers the ticked lists' known codes as new
 * members and hands them to the data service for the chosen group. ImportZXOnFirstVisit runs the
 * whole import once per account, marking the visit before the import starts.
 */
#include "watchlists/forms/ImportZXForm.h"

#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/frames/QxFonts.h"
#include "watchlists/WatchMember.h"

#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString hintTitle() { return QStringLiteral("提示"); }
}  // namespace

TImportZXForm::TImportZXForm(QWidget* AOwner, TDataService& ADS, const QString& AHome)
    : TQxBaseDialogForm(AOwner, QStringLiteral("导入自选股")), FDS(ADS)
{
    SetCaption(QStringLiteral("导入自选股"));
    const TSecurityRegistry& reg = ADS.mRegistry();
    // The lists must exist before the table, whose row count is FLists.size().
    FLists = foreignzx::collectForeignLists(AHome, [&reg](const QString& code) { return reg.mGetCommByCode(code) != nullptr; });

    setClientSize(460, 300);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(8);
    grdLists = new QTableWidget(int(FLists.size()), 4, pnlCenter);
    grdLists->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 12));
    grdLists->setHorizontalHeaderLabels({QString(), QStringLiteral("软件名称"), QStringLiteral("用户名"), QStringLiteral("品种数")});
    grdLists->verticalHeader()->hide();
    grdLists->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLists->setSelectionMode(QAbstractItemView::NoSelection);
    grdLists->horizontalHeader()->setMinimumSectionSize(20);
    const int widths[] = {20, 240, 80, 80};
    for (int c = 0; c < 4; ++c) grdLists->setColumnWidth(c, widths[c]);
    grdLists->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < FLists.size(); ++r) {
        auto* check = new QTableWidgetItem;
        // Without the user-checkable flag, a click does not toggle the box by itself; the
        // cellClicked handler does, once per click.
        check->setFlags(Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        grdLists->setItem(r, 0, check);
        grdLists->setItem(r, 1, new QTableWidgetItem(FLists[r].mstrSourceName));
        grdLists->setItem(r, 2, new QTableWidgetItem(FLists[r].mstrUserName));
        auto* count = new QTableWidgetItem(QString::number(FLists[r].miCount));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdLists->setItem(r, 3, count);
    }
    v->addWidget(grdLists, 1);
    v->addLayout(qxdlg::OkCancelRow(pnlCenter, btnOK, btnCancel));

    // A click anywhere in the check box cell toggles it.
    connect(grdLists, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (col == 0) mSetChecked(row, !mIsChecked(row));
    });
    connect(btnOK, &QPushButton::clicked, this, &TImportZXForm::mConfirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TImportZXForm::mIsChecked(int ARow) const
{
    const QTableWidgetItem* it = grdLists->item(ARow, 0);
    return it && it->checkState() == Qt::Checked;
}

void TImportZXForm::mSetChecked(int ARow, bool AChecked)
{
    if (QTableWidgetItem* it = grdLists->item(ARow, 0)) it->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

void TImportZXForm::mConfirm()
{
    // Accepts at the first ticked row; with none ticked, the dialog stays open and shows the hint.
    for (int r = 0; r < FLists.size(); ++r)
        if (mIsChecked(r)) {
            accept();
            return;
        }
    qxdlg::ShowHint(this, QStringLiteral("请先选择要导入自选股的软件！"), hintTitle());
}

int TImportZXForm::mImportInto(int AGroupIndex)
{
    // An index outside the store's groups imports nothing and returns 0.
    if (AGroupIndex < 0 || AGroupIndex >= FDS.FZXGs().size()) return 0;
    const TSecurityRegistry& reg = FDS.mRegistry();
    const int today = TodayNumber();
    QList<TZXMember> members;
    for (int r = 0; r < FLists.size(); ++r) {
        if (!mIsChecked(r)) continue;
        // Codes the registry no longer resolves are skipped; codes appearing in several ticked
        // lists are all passed on, and the returned count is whatever mAddToZXGroup reports.
        for (const QString& code : FLists[r].CodeArray)
            if (const TCommodity* c = reg.mGetCommByCode(code)) members.append(NewWatchMember(*c, today));
    }
    return FDS.mAddToZXGroup(FDS.FZXGs()[AGroupIndex].miID, members);
}

int ImportZXGroups(QWidget* AParent, TDataService& ADS, bool ASilentWhenNone, int AGroupIndex, const QString& AHome)
{
    TImportZXForm dlg(AParent, ADS, AHome.isEmpty() ? QDir::homePath() : AHome);
    // With no list found the dialog is never shown, and 0 is returned with or without the hint.
    if (!dlg.GetHaveExternalZXG()) {
        if (!ASilentWhenNone)
            qxdlg::ShowHint(AParent, QStringLiteral("对不起，没有搜索到有效的自选股来源。"), hintTitle());
        return 0;
    }
    if (dlg.exec() != QDialog::Accepted) return 0;
    return dlg.mImportInto(AGroupIndex);
}

void ImportZXOnFirstVisit(QWidget* APage, TDataService& ADS, int AGroupIndex, std::function<void(int)> AAfterImport)
{
    // The visit is recorded before the timer fires, so a second call returns at once even before
    // the import has run.
    if (ADS.mGetEnteredZX()) return;
    ADS.mSetEnteredZX();
    QPointer<QWidget> page(APage);
    TDataService* ds = &ADS;
    // The QPointer skips the import if the page has been destroyed; afterImport receives 0 when
    // nothing was found or the dialog was cancelled.
    QTimer::singleShot(1, APage, [page, ds, AGroupIndex, after = std::move(AAfterImport)] {
        if (!page) return;
        const int added = ImportZXGroups(page, *ds, true, AGroupIndex);
        if (after) after(added);
    });
}
