/*
 * Builds the "交易" dialog and its "用户自定义" helper on top of a TTradeManager. The upper list shows
 * one row per program from mCustomTS, each with default, delete and run buttons. The lower part
 * shows the brokers of the selected catalogue tab in a three-column grid, each with a "+" menu of
 * its programs. Every change goes through the manager first, then changed() rebuilds the rows from
 * the manager's list and emits tradeListChanged. Catalogue programs pass through FOnDownload
 * before they are added; hand-added ones come from TCustomTradeForm.
 */
#include "brokers/forms/TradeForm.h"

#include "brokers/forms/DownloadForm.h"
#include "model/VelupUtils.h"
#include "shell/frames/QxFonts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Side length in pixels of every logo, for both a loaded image and the drawn disc.
constexpr int kLogoSize = 28;
// Fixed width of the catalogue tab strip; the tabs share it in equal parts.
constexpr int kCatalogStrip = 568;

QFont textFont(int px = 12) { return qxfont::pixelFont(QStringLiteral("宋体"), px); }

// A logo file, or the first character of the name on a disc when there is
// none.
QPixmap logoPixmap(const QString& AFile, const QString& AName)
{
    QPixmap pm;
    // A file that is empty or fails to load falls through to the drawn disc. A loaded image is
    // scaled to fit 28×28 keeping its aspect ratio, so it may come out narrower or shorter.
    if (!AFile.isEmpty() && pm.load(AFile))
        return pm.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pm = QPixmap(kLogoSize, kLogoSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2D6CDF));
    p.drawEllipse(0, 0, kLogoSize - 1, kLogoSize - 1);
    p.setPen(Qt::white);
    p.setFont(qxfont::pixelFont(QStringLiteral("微软雅黑"), 14));
    // An empty name leaves the disc blank.
    p.drawText(QRect(0, 0, kLogoSize, kLogoSize), Qt::AlignCenter, AName.left(1));
    return pm;
}

QLabel* logoLabel(const QString& AFile, const QString& AName, QWidget* AParent)
{
    auto* l = new QLabel(AParent);
    l->setFixedSize(kLogoSize, kLogoSize);
    l->setPixmap(logoPixmap(AFile, AName));
    return l;
}

// A text button that looks like a link.
QPushButton* linkButton(const QString& AText, const QString& AName, QWidget* AParent)
{
    auto* b = new QPushButton(AText, AParent);
    b->setObjectName(AName);
    b->setFlat(true);
    // Not auto-default, so pressing Enter in the dialog does not trigger it.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(textFont());
    b->setStyleSheet(QStringLiteral("QPushButton{color:#1F6FD0;border:none;padding:0 4px;}"
                                    "QPushButton:hover{text-decoration:underline;}"));
    return b;
}

}  // namespace

void RunTradeProgram(QWidget* AOwner, const TTradeManager& AManager, const TTradeSoftware& ASoftware)
{
    QString why;
    // On success nothing is shown. On failure the manager's reason goes only to the log, and the
    // user gets a generic hint.
    if (AManager.mStartProgram(ASoftware, &why)) return;
    qWarning("Trading program %s/%d not started: %s", qPrintable(ASoftware.mstrBrokerID), ASoftware.miID,
             qPrintable(why));
    qxdlg::ShowHint(AOwner, QStringLiteral("交易软件未能正常启动！"), QStringLiteral("提示"));
}

// ---------------------------------------------------------------------------
// 用户自定义

TCustomTradeForm::TCustomTradeForm(QWidget* AOwner) : TQxBaseDialogForm(AOwner, QStringLiteral("用户自定义"))
{
    SetCaption(QStringLiteral("用户自定义"));
    setClientSize(420, 170);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#39424F;}"));
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(20, 14, 20, 12);
    v->setSpacing(10);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    auto* lblPath = new QLabel(QStringLiteral("安装目录："), pnlCenter);
    lblPath->setFont(textFont());
    edtPath = new QLineEdit(pnlCenter);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setFont(textFont());
    btnBrowse = new QPushButton(QStringLiteral("浏览..."), pnlCenter);
    btnBrowse->setAutoDefault(false);
    auto* lblName = new QLabel(QStringLiteral("程序名称："), pnlCenter);
    lblName->setFont(textFont());
    edtName = new QLineEdit(pnlCenter);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setFont(textFont());
    grid->addWidget(lblPath, 0, 0);
    grid->addWidget(edtPath, 0, 1);
    grid->addWidget(btnBrowse, 0, 2);
    grid->addWidget(lblName, 1, 0);
    grid->addWidget(edtName, 1, 1, 1, 2);
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(qxdlg::OkCancelRow(pnlCenter, btnOK, btnCancel));
    connect(btnBrowse, &QPushButton::clicked, this, &TCustomTradeForm::browse);
    connect(btnOK, &QPushButton::clicked, this, &TCustomTradeForm::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TCustomTradeForm::mstrFile() const
{
    const QString path = edtPath->text().trimmed();
    // A relative path is made absolute against the current working directory. An empty field stays
    // empty so that confirm can refuse it.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString TCustomTradeForm::mstrName() const { return edtName->text().trimmed(); }

void TCustomTradeForm::browse()
{
    // Executable files only (and folders to walk through).
    QFileDialog dlg(this, QStringLiteral("安装目录"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    // Lists executable files plus folders, without the . and .. entries.
    dlg.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    // Opens at the path already typed, if there is one.
    if (!mstrFile().isEmpty()) dlg.selectFile(mstrFile());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const QString file = dlg.selectedFiles().constFirst();
    edtPath->setText(QDir::toNativeSeparators(file));
    // The name is filled in only while the name box is blank, using the file name without its last
    // suffix. For example, "C:/T/xd.v2.exe" gives "xd.v2"; a name the user typed is kept.
    if (edtName->text().trimmed().isEmpty()) edtName->setText(QFileInfo(file).completeBaseName());
}

void TCustomTradeForm::confirm()
{
    // The path is checked before the name, and focus moves to the first empty field. The dialog
    // stays open until both fields are filled.
    if (mstrFile().isEmpty()) {
        qxdlg::ShowHint(this, QStringLiteral("安装目录不能为空。"));
        edtPath->setFocus();
        return;
    }
    if (mstrName().isEmpty()) {
        qxdlg::ShowHint(this, QStringLiteral("程序名称不能为空。"));
        edtName->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------
// 交易

TTradeForm::TTradeForm(QWidget* AOwner, TTradeManager& AManager)
    : TQxBaseDialogForm(AOwner, QStringLiteral("交易")), FManager(AManager)
{
    SetCaption(QStringLiteral("交易"));
    setClientSize(608, 450);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#39424F;}"));
    // Default download step: the modal TDownloadForm, which succeeds only when it closes with OK.
    // Replacing FOnDownload changes how mChooseProgram installs a program.
    FOnDownload = [this](const TTradeSoftware& ts) {
        TDownloadForm dlg(this, FManager, ts);
        return dlg.exec() == QDialog::Accepted;
    };

    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(20, 12, 20, 12);
    v->setSpacing(8);
    lblNote = new QLabel(QStringLiteral("选择交易程序登录，如本地无交易程序，可以点击您开户的券商对应的交易程序。"), pnlCenter);
    lblNote->setWordWrap(true);
    lblNote->setFont(textFont());
    v->addWidget(lblNote);
    lblNoProgram = new QLabel(QStringLiteral("当前未设置交易程序，请选择您的经纪商的交易程序"), pnlCenter);
    lblNoProgram->setObjectName(QStringLiteral("lblNoProgram"));
    lblNoProgram->setFont(textFont());
    lblNoProgram->setStyleSheet(QStringLiteral("color:#DA8A00;"));
    v->addWidget(lblNoProgram);

    FRowScroll = new QScrollArea(pnlCenter);
    FRowScroll->setWidgetResizable(true);
    // Room for four 40-pixel rows plus the 2-pixel top and bottom margins of the row layout; more
    // rows scroll.
    FRowScroll->setFixedHeight(4 * 40 + 4);
    FRowScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FRowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FRowScroll->setStyleSheet(QStringLiteral("QScrollArea{background:white;border:1px solid #D5D5D5;}"));
    FRowBox = new QWidget;
    FRowBox->setObjectName(QStringLiteral("rowBox"));
    FRowBox->setStyleSheet(QStringLiteral("#rowBox{background:white;}"));
    FRowLayout = new QVBoxLayout(FRowBox);
    FRowLayout->setContentsMargins(6, 2, 6, 2);
    FRowLayout->setSpacing(0);
    FRowScroll->setWidget(FRowBox);
    v->addWidget(FRowScroll);

    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    btnAdd = new QPushButton(QStringLiteral("+ 用户自定义"), pnlCenter);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setAutoDefault(false);
    btnAdd->setFont(textFont());
    btnAdd->setStyleSheet(QStringLiteral("QPushButton{padding:3px 10px;}"));
    addRow->addWidget(btnAdd);
    v->addLayout(addRow);
    connect(btnAdd, &QPushButton::clicked, this, &TTradeForm::mAddCustom);

    // The catalogue tabs, spaced evenly across the strip.
    auto* strip = new QWidget(pnlCenter);
    strip->setFixedSize(kCatalogStrip, 26);
    strip->setObjectName(QStringLiteral("catalogStrip"));
    strip->setStyleSheet(QStringLiteral("#catalogStrip{border-bottom:1px solid #C8C8C8;}"));
    auto* tabs = new QHBoxLayout(strip);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    const QList<TBrokerCatalog>& catalogs = FManager.mConfig().mBrokerCatalogs;
    for (int i = 0; i < catalogs.size(); ++i) {
        auto* tab = new QLabel(catalogs[i].mstrCaption, strip);
        tab->setAlignment(Qt::AlignCenter);
        tab->setFont(textFont(13));
        tab->setCursor(Qt::PointingHandCursor);
        // Clicks on the tab labels go through eventFilter, which maps them back to a catalogue
        // index.
        tab->installEventFilter(this);
        tabs->addWidget(tab, 1);
        lblCatalogs.push_back(tab);
    }
    v->addWidget(strip, 0, Qt::AlignHCenter);

    FBrokerBox = new QWidget(pnlCenter);
    FBrokerLayout = new QGridLayout(FBrokerBox);
    FBrokerLayout->setContentsMargins(4, 4, 4, 4);
    FBrokerLayout->setHorizontalSpacing(16);
    FBrokerLayout->setVerticalSpacing(6);
    v->addWidget(FBrokerBox, 1);
    lblExplain = new QLabel(QStringLiteral("说明：点击“+”安装对应经纪商交易程序"), pnlCenter);
    lblExplain->setFont(textFont());
    lblExplain->setStyleSheet(QStringLiteral("color:#808080;"));
    v->addWidget(lblExplain);

    // Builds the rows first, then selects the first catalogue tab, which also fills the broker
    // grid. With no catalogues the index becomes -1 and the grid stays empty.
    fillRows();
    mSelectCatalog(0);
}

bool TTradeForm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        // qobject_cast yields null for anything that is not a label, and indexOf then returns -1,
        // so only catalogue tabs are handled here.
        const int i = lblCatalogs.indexOf(qobject_cast<QLabel*>(o));
        if (i >= 0 && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            mSelectCatalog(i);
            // A left-button release on a tab is consumed; other buttons and other objects go on to
            // the base filter.
            return true;
        }
    }
    return TQxBaseDialogForm::eventFilter(o, e);
}

QWidget* TTradeForm::makeRow(int ARow, const TTradeSoftware& ts)
{
    auto* row = new QWidget(FRowBox);
    row->setObjectName(QStringLiteral("row%1").arg(ARow));
    row->setFixedHeight(40);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(8);
    // Hand-added programs and programs without a logo use the shared trade.png; the others load
    // their logo from their own install folder.
    const QString logo = ts.mIsCustom() || ts.mstrLogoFile.isEmpty()
                             ? TVelupUtils::GetImgPath() + QStringLiteral("trade.png")
                             : QDir(FManager.mInstallDir(ts)).filePath(ts.mstrLogoFile);
    h->addWidget(logoLabel(logo, ts.mstrBrokerName, row));
    auto* broker = new QLabel(ts.mstrBrokerName, row);
    broker->setFont(textFont());
    broker->setFixedWidth(110);
    h->addWidget(broker);
    auto* name = new QLabel(ts.mstrName, row);
    name->setObjectName(QStringLiteral("lblName"));
    name->setFont(textFont());
    h->addWidget(name, 1);
    QPushButton* def = linkButton(QStringLiteral("设为默认"), QStringLiteral("btnDefault"), row);
    // The default program's row hides "设为默认". The default is compared by its index in the user's
    // list.
    def->setVisible(ARow != FManager.miDefaultTS());
    h->addWidget(def);
    QPushButton* del = linkButton(QStringLiteral("删除"), QStringLiteral("btnDelete"), row);
    h->addWidget(del);
    QPushButton* run = linkButton(QStringLiteral("运行"), QStringLiteral("btnRun"), row);
    h->addWidget(run);
    // The row's program is found again by its identity when a button is
    // used: rows are rebuilt after each change.
    auto rowOf = [this, id = ts] { return FManager.mIndexOf(id); };
    connect(def, &QPushButton::clicked, this, [this, rowOf] { mSetDefault(rowOf()); });
    connect(del, &QPushButton::clicked, this, [this, rowOf] { mDelete(rowOf()); });
    connect(run, &QPushButton::clicked, this, [this, rowOf] { mRun(rowOf()); });
    return row;
}

void TTradeForm::fillRows()
{
    // Old rows are hidden at once but deleted later. This runs from a row button's click handler
    // via changed(), and that button must outlive its own signal.
    for (QWidget* w : FRows) {
        FRowLayout->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    FRows.clear();
    while (QLayoutItem* item = FRowLayout->takeAt(0)) delete item;
    const QList<TTradeSoftware>& list = FManager.mCustomTS();
    for (int i = 0; i < list.size(); ++i) {
        QWidget* row = makeRow(i, list[i]);
        FRowLayout->addWidget(row);
        row->show();   // at once, not when the layout gets to it
        FRows.push_back(row);
    }
    // The stretch keeps the rows packed at the top when there are fewer than fill the scroll area.
    FRowLayout->addStretch(1);
    // The orange hint shows only while the user has no programs.
    lblNoProgram->setVisible(list.isEmpty());
}

void TTradeForm::mSelectCatalog(int AIndex)
{
    const QList<TBrokerCatalog>& catalogs = FManager.mConfig().mBrokerCatalogs;
    // Clamps the index into range: for example, index 7 with three catalogues selects 2. The index
    // is -1 when there are no catalogues.
    FCatalogIndex = catalogs.isEmpty() ? -1 : qBound(0, AIndex, int(catalogs.size()) - 1);
    // The selected tab gets the bold blue style with an underline; all other tabs get the plain
    // text colour.
    for (int i = 0; i < lblCatalogs.size(); ++i)
        lblCatalogs[i]->setStyleSheet(i == FCatalogIndex
                                          ? QStringLiteral("color:#1F6FD0;font-weight:bold;border-bottom:2px solid #1F6FD0;")
                                          : QStringLiteral("color:#39424F;"));
    fillBrokers();
}

void TTradeForm::fillBrokers()
{
    // Every item is taken out of the grid; cell widgets are hidden now and deleted from the event
    // loop.
    while (QLayoutItem* item = FBrokerLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // With no catalogue selected, the grid is left empty.
    if (FCatalogIndex < 0) return;
    const QList<TBroker>& brokers = FManager.mConfig().mBrokerCatalogs[FCatalogIndex].mBrokers;
    constexpr int kColumns = 3;
    for (int i = 0; i < brokers.size(); ++i) {
        const TBroker& b = brokers[i];
        auto* cell = new QWidget(FBrokerBox);
        cell->setObjectName(QStringLiteral("broker_") + b.mstrID);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        // A broker without a logo file gets the drawn disc showing its initial.
        h->addWidget(logoLabel(b.mstrLogoFile.isEmpty() ? QString() : TVelupUtils::GetImgPath() + b.mstrLogoFile,
                               b.mstrName, cell));
        auto* name = new QLabel(b.mstrName, cell);
        name->setFont(textFont());
        h->addWidget(name, 1);
        auto* add = new QToolButton(cell);
        add->setObjectName(QStringLiteral("add_") + b.mstrID);
        add->setText(QStringLiteral("+"));
        add->setFixedSize(22, 22);
        add->setCursor(Qt::PointingHandCursor);
        add->setPopupMode(QToolButton::InstantPopup);
        add->setStyleSheet(QStringLiteral("QToolButton{color:#1F6FD0;font-weight:bold;border:1px solid #9CB9E0;}"
                                          "QToolButton::menu-indicator{image:none;}"));
        auto* menu = new QMenu(add);
        menu->setFont(textFont());
        for (const TTradeSoftware& ts : b.mSoftwares)
            menu->addAction(ts.mstrName, this, [this, ts] { mChooseProgram(ts); });
        add->setMenu(menu);
        // A broker with no programs shows a disabled "+".
        add->setEnabled(!b.mSoftwares.isEmpty());
        h->addWidget(add);
        // Cells fill rows left to right, three per row: broker 4 lands in row 1, column 1.
        FBrokerLayout->addWidget(cell, i / kColumns, i % kColumns);
        cell->show();
    }
    // Stretches the first grid row after the cells. For example, 7 brokers use rows 0 to 2, and
    // row (7+2)/3 = 3 takes the spare height, which keeps the cells at the top. With no brokers,
    // row 0 stretches.
    FBrokerLayout->setRowStretch(int(brokers.size() + kColumns - 1) / kColumns, 1);
}

void TTradeForm::changed()
{
    // The rows are rebuilt from the manager's current list before listeners are told about the
    // change.
    fillRows();
    emit tradeListChanged();
}

void TTradeForm::mChooseProgram(const TTradeSoftware& ts)
{
    // A program the user already has is not downloaded again.
    if (FManager.mHas(ts)) {
        qxdlg::ShowHint(this, QStringLiteral("您已经下载了该交易软件。"));
        return;
    }
    // Nothing is added when no download step is set or the download did not succeed.
    if (!FOnDownload || !FOnDownload(ts)) return;
    // A failed add is only logged; the list is refreshed anyway.
    if (!FManager.mAddAppNode(ts, false))
        qWarning("Trading program %s/%d installed but not added to the list", qPrintable(ts.mstrBrokerID), ts.miID);
    changed();
}

void TTradeForm::mAddCustom()
{
    TCustomTradeForm dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    TTradeSoftware ts;
    // A fresh ID from the manager plus the fixed custom broker ID mark the program as hand-added.
    ts.miID = FManager.mGetNewCustomID();
    ts.mstrBrokerID = QString::fromLatin1(kCustomBrokerID);
    ts.mstrBrokerName = QStringLiteral("自定义");
    ts.mstrName = dlg.mstrName();
    ts.mstrExeFile = dlg.mstrFile();
    ts.mstrLogoFile = QStringLiteral("trade.png");
    if (!FManager.mAddAppNode(ts, false)) qWarning("The hand-added program could not be saved");
    changed();
}

void TTradeForm::mSetDefault(int ARow)
{
    // Rejects indexes outside the user's current list, including the result of looking up a
    // program that is no longer there.
    if (ARow < 0 || ARow >= FManager.mCustomTS().size()) return;
    FManager.mSetDefaultNode(FManager.mCustomTS()[ARow]);
    changed();
}

void TTradeForm::mDelete(int ARow)
{
    // Uses the same range check as mSetDefault, so a stale row does nothing.
    if (ARow < 0 || ARow >= FManager.mCustomTS().size()) return;
    FManager.mDeleteCustom(FManager.mCustomTS()[ARow]);
    changed();
}

void TTradeForm::mRun(int ARow)
{
    // Uses the same range check; running a program does not change the list, so no rebuild or
    // signal follows.
    if (ARow < 0 || ARow >= FManager.mCustomTS().size()) return;
    RunTradeProgram(this, FManager, FManager.mCustomTS()[ARow]);
}
