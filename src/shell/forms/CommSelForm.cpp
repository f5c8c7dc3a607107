/*
 * Builds the security picker: an input line, a match list floating under it, and a four-column
 * grid of chosen securities with OK and Cancel below. Each change of the input runs
 * onInputChanged, which asks the command manager for matches and copies them into FMatches, and
 * fillList shows one page of kPageRows of them starting at FMatchPos. eventFilter and
 * keyPressEvent send Up, Down, PageUp, PageDown, Enter and Escape to the list while it is open,
 * and to OK and Cancel otherwise. A taken match is looked up in the registry and passed to
 * mAddComm, which keeps FRows. refreshGrid redraws the grid from FRows after each change, and
 * mConfirm copies FRows into the result.
 */
#include "shell/forms/CommSelForm.h"

#include "model/CommandManager.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/frames/QxBaseFrame.h"
#include "shell/frames/QxFonts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Widths of the market, code, name and delete columns. Their sum, 100+185+185+20 = 490, fixes the
// grid width, and the dialog is 40 wider (530).
constexpr int kColWidths[4] = {100, 185, 185, 20};
// A click in this column of a filled row deletes the row, and hovering over it shows the hand
// cursor.
constexpr int kDeleteCol = 3;
constexpr int kRowHeight = 24;

// The keys the open match list takes for itself. eventFilter uses this test so that these keys
// never reach the input line.
bool isWizardKey(int key)
{
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

}  // namespace

TCommSelForm::TCommSelForm(QWidget* AOwner, const QString& ACaption, bool AMultiSelect)
    : TQxBaseDialogForm(AOwner, ACaption), FMulti(AMultiSelect)
{
    SetCaption(ACaption);
    int gridWidth = 0;
    for (int w : kColWidths) gridWidth += w;
    setClientSize(gridWidth + 40, 420);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));

    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(18, 14, 18, 14);
    v->setSpacing(10);

    edtInput = new QLineEdit(pnlCenter);
    edtInput->setObjectName(QStringLiteral("edtInput"));
    edtInput->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(0)));
    edtInput->setFixedHeight(28);
    v->addWidget(edtInput);

    grdSel = new QTableWidget(1, 4, pnlCenter);
    grdSel->setObjectName(QStringLiteral("grdSel"));
    grdSel->horizontalHeader()->hide();
    grdSel->verticalHeader()->hide();
    grdSel->verticalHeader()->setDefaultSectionSize(kRowHeight);
    for (int c = 0; c < 4; ++c) grdSel->setColumnWidth(c, kColWidths[c]);
    grdSel->setFixedWidth(gridWidth + 2);
    grdSel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSel->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSel->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking on the viewport delivers MouseMove without a pressed button, so eventFilter
    // can change the cursor over the delete column.
    grdSel->setMouseTracking(true);
    grdSel->viewport()->setMouseTracking(true);
    grdSel->viewport()->installEventFilter(this);
    grdSel->setStyleSheet(QStringLiteral("QTableWidget{background:white;color:black;gridline-color:#D0D0D0;}"));
    connect(grdSel, &QTableWidget::cellClicked, this, [this](int row, int col) {
        // The row < mRowCount() test ignores the empty row 0 that stays in the grid while nothing
        // is chosen.
        if (col == kDeleteCol && row < mRowCount()) mDeleteRow(row);
    });
    v->addWidget(grdSel, 1, Qt::AlignHCenter);

    v->addLayout(qxdlg::OkCancelRow(pnlCenter, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &TCommSelForm::mConfirm);
    connect(btnCancel, &QPushButton::clicked, this, &TCommSelForm::mCancel);

    // The drop-down of matches floats over the grid, below the input.
    lstMatch = new QListWidget(pnlCenter);
    lstMatch->setObjectName(QStringLiteral("lstMatch"));
    lstMatch->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(0)));
    lstMatch->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstMatch->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With NoFocus the keyboard focus stays in edtInput while the list shows, so typing keeps
    // editing the search.
    lstMatch->setFocusPolicy(Qt::NoFocus);
    lstMatch->setStyleSheet(QStringLiteral(
        "QListWidget{background:white;color:black;border:1px solid #A0A0A0;}"
        "QListWidget::item{border-bottom:1px solid #C0C0C0;padding-left:10px;padding-top:6px;padding-bottom:4px;}"
        "QListWidget::item:selected{background:#C0C0C0;color:black;}"));
    lstMatch->hide();
    connect(lstMatch, &QListWidget::itemDoubleClicked, this, [this] { mTakeMatch(); });

    edtInput->installEventFilter(this);
    connect(edtInput, &QLineEdit::textChanged, this, &TCommSelForm::onInputChanged);
    // resetInput puts up the grey placeholder. Its signal blocker keeps onInputChanged from
    // searching for the placeholder text.
    resetInput();
    // Draws the single empty row before anything is chosen.
    refreshGrid();
}

TCommSelForm::~TCommSelForm() = default;

// Uses the program-wide command manager when the services provide one. Otherwise it builds its own
// on first use, fills it with every non-null commodity of each exchange in the registry, and
// reuses it for the life of the form. Without a data service the own manager gets a null registry
// and no commodities.
TCommandManager& TCommSelForm::cmdMgr()
{
    if (TCommandManager* shared = TQxBaseFrame::Services().mCommandManager) return *shared;
    if (!FOwnCmdMgr) {
        TDataService* ds = TQxBaseFrame::DataService();
        FOwnCmdMgr = std::make_unique<TCommandManager>(ds ? &ds->mRegistry() : nullptr);
        if (ds) {
            const TSecurityRegistry& reg = ds->mRegistry();
            for (int exc = 0; exc < reg.GetExcCount(); ++exc)
                if (const QList<TCommodity*>* list = reg.mGetCommList(exc))
                    for (const TCommodity* c : *list)
                        if (c) FOwnCmdMgr->mCommodityAdded(exc, *c);
        }
    }
    return *FOwnCmdMgr;
}

// Any exchange index other than 0, 1 or 2 gives an empty string, so that market cell stays blank.
QString TCommSelForm::MarketText(int AExc)
{
    switch (AExc) {
    case 0: return QStringLiteral("上海");
    case 1: return QStringLiteral("深圳");
    case 2: return QStringLiteral("板块指数");
    default: return {};
    }
}

// --- the input and the match list -----------------------------------------------

void TCommSelForm::resetInput()
{
    // Without the blocker, setText would fire textChanged, and onInputChanged would turn the
    // placeholder black.
    const QSignalBlocker block(edtInput);
    edtInput->setText(Placeholder());
    edtInput->setStyleSheet(QStringLiteral("QLineEdit{color:#A0A0A0;background:white;}"));
    FMatches.clear();
    FMatchPos = 0;
    lstMatch->clear();
    lstMatch->hide();
}

void TCommSelForm::onInputChanged(const QString& text)
{
    // Every real edit turns the text black and drops the previous matches and page.
    edtInput->setStyleSheet(QStringLiteral("QLineEdit{color:black;background:white;}"));
    FMatches.clear();
    FMatchPos = 0;
    const QString input = text.trimmed();
    // Input that is empty or only whitespace gives no matches, and so does the placeholder text.
    if (!input.isEmpty() && text != Placeholder()) {
        TCommandManager& cm = cmdMgr();
        cm.mPrepareMatchData(input, TMatchType::mtSelectComm);
        FMatches.reserve(cm.miMatchNum());
        for (int i = 0; i < cm.miMatchNum(); ++i) {
            const TCmdIndex* x = cm.mMatch(i);
            // Index entries without a command item are skipped, so FMatches can hold fewer entries
            // than miMatchNum.
            if (!x || !x->mpCmdItem) continue;
            FMatches.append({x->mstrCmd, x->mpCmdItem->mstrCode, x->mpCmdItem->mstrName});
        }
    }
    if (FMatches.isEmpty()) {
        lstMatch->clear();
        lstMatch->hide();
        return;
    }
    // A new search always opens on the first page with its first row selected.
    fillList(0);
}

// Shows up to kPageRows matches from FMatchPos on and selects selectRow, clamped to the rows
// shown. Example: with 10 matches and FMatchPos 7, n = min(7, 3) = 3, so matches 7 to 9 are shown
// and a selectRow of 6 becomes 2.
void TCommSelForm::fillList(int selectRow)
{
    lstMatch->clear();
    const int n = std::min<int>(kPageRows, int(FMatches.size()) - FMatchPos);
    for (int r = 0; r < n; ++r) {
        const TMatch& m = FMatches[FMatchPos + r];
        lstMatch->addItem(KBWizRowText(QString(), m.strCmd, m.strName));
    }
    const QRect in = edtInput->geometry();
    // Places the list directly under edtInput at the same width. The height set here is only a
    // first guess.
    lstMatch->setGeometry(in.left(), in.bottom() + 1, in.width(), kRowHeight * kPageRows);
    lstMatch->show();
    lstMatch->raise();
    // Seven rows high, whatever the row height of the style turns out to be.
    const int rowH = lstMatch->count() > 0 ? lstMatch->visualItemRect(lstMatch->item(0)).height() : kRowHeight;
    // The real height is seven measured rows plus the frame on both sides, with each row at least
    // 1 pixel high.
    lstMatch->setFixedHeight(std::max(1, rowH) * kPageRows + 2 * lstMatch->frameWidth());
    // When n is 0 the clamp range shrinks to 0..0.
    lstMatch->setCurrentRow(std::clamp(selectRow, 0, std::max(0, n - 1)));
}

int TCommSelForm::mMatchCount() const { return int(FMatches.size()); }

QStringList TCommSelForm::mListRows() const
{
    QStringList rows;
    for (int i = 0; i < lstMatch->count(); ++i) rows << lstMatch->item(i)->text();
    return rows;
}

// Returns -1 while the list is hidden, even if the widget still has a current row.
int TCommSelForm::mListIndex() const { return lstMatch->isHidden() ? -1 : lstMatch->currentRow(); }

bool TCommSelForm::mWizardOpen() const { return !lstMatch->isHidden() && !FMatches.isEmpty(); }

void TCommSelForm::mPageUp()
{
    // Does nothing on the first page, so Up on the top row of page one stays where it is.
    if (!mWizardOpen() || FMatchPos == 0) return;
    // Example: FMatchPos 7 goes back to 0, and FMatchPos 3 also goes to 0.
    FMatchPos = std::max(0, FMatchPos - kPageRows);
    // Selects the last row of the previous page, so Up across a page edge lands on the match just
    // above.
    fillList(kPageRows - 1);
}

void TCommSelForm::mPageDown()
{
    // Example: with 10 matches, FMatchPos 0 moves to 7. At 7, since 7 + 7 >= 10, there is no
    // further page.
    if (!mWizardOpen() || FMatchPos + kPageRows >= FMatches.size()) return;
    FMatchPos += kPageRows;
    fillList(0);
}

// Moves within the page and crosses to the previous page at its top row.
void TCommSelForm::mLineUp()
{
    if (!mWizardOpen()) return;
    if (lstMatch->currentRow() > 0)
        lstMatch->setCurrentRow(lstMatch->currentRow() - 1);
    else
        mPageUp();
}

// Moves within the page and crosses to the next page at its bottom row.
void TCommSelForm::mLineDown()
{
    if (!mWizardOpen()) return;
    if (lstMatch->currentRow() < lstMatch->count() - 1)
        lstMatch->setCurrentRow(lstMatch->currentRow() + 1);
    else
        mPageDown();
}

// The selected match is FMatches[FMatchPos + row]. Its code is looked up in the registry only now,
// so a security that is gone since the search is just logged. The result is true whenever the code
// resolved, even when mAddComm ignored it as a duplicate.
bool TCommSelForm::mTakeMatch()
{
    if (!mWizardOpen()) return false;
    const int row = lstMatch->currentRow();
    if (row < 0 || FMatchPos + row >= FMatches.size()) return false;
    const TMatch m = FMatches[FMatchPos + row];
    TDataService* ds = TQxBaseFrame::DataService();
    TCommodity* comm = ds ? ds->mRegistry().mGetCommByCode(m.strCode) : nullptr;
    if (!comm) qWarning("Security picker: %s is no longer known", qPrintable(m.strCode));
    if (comm) mAddComm(comm);
    resetInput();
    // Focus moves to the grid, so the next Enter goes to OK unless typing starts a new search.
    grdSel->setFocus();
    return comm != nullptr;
}

void TCommSelForm::mCloseWizard()
{
    resetInput();
    grdSel->setFocus();
}

// --- the grid ------------------------------------------------------------------------

bool TCommSelForm::mAddComm(TCommodity* AComm)
{
    // A null commodity or one already in FRows is rejected without a redraw.
    if (!AComm || FRows.contains(AComm)) return false;
    // In single mode the first take appends and later takes replace row 0, so FRows never holds
    // more than one row.
    if (!FMulti && !FRows.isEmpty())
        FRows[0] = AComm;
    else
        FRows.append(AComm);
    refreshGrid();
    return true;
}

void TCommSelForm::mDeleteRow(int ARow)
{
    // Out-of-range rows are ignored.
    if (ARow < 0 || ARow >= FRows.size()) return;
    FRows.removeAt(ARow);
    refreshGrid();
}

TCommodity* TCommSelForm::mRowComm(int ARow) const
{
    return ARow >= 0 && ARow < FRows.size() ? FRows[ARow] : nullptr;
}

// Rebuilds every cell from FRows. clearContents deletes the old items before the row count
// changes.
void TCommSelForm::refreshGrid()
{
    // Row 0 stays as an empty row while nothing is chosen.
    const int rows = std::max<int>(1, int(FRows.size()));
    grdSel->clearContents();
    grdSel->setRowCount(rows);
    QPixmap del;
    if (!FRows.isEmpty()) {
        TDataService* ds = TQxBaseFrame::DataService();
        const QString path = ds ? ds->mPath(QStringLiteral("Img/DelRound.bmp")) : QString();
        // The delete image is loaded only when there are rows and the file exists. Otherwise the
        // delete cell shows the ✕ text.
        if (!path.isEmpty() && QFileInfo::exists(path)) del.load(path);
    }
    auto cell = [](const QString& text) {
        auto* it = new QTableWidgetItem(text);
        it->setTextAlignment(Qt::AlignCenter);
        return it;
    };
    for (int r = 0; r < FRows.size(); ++r) {
        const TCommodity* c = FRows[r];
        grdSel->setItem(r, 0, cell(MarketText(c->miExc())));
        grdSel->setItem(r, 1, cell(c->mstrCode()));
        grdSel->setItem(r, 2, cell(c->mstrName()));
        QTableWidgetItem* d = cell(del.isNull() ? QStringLiteral("✕") : QString());
        if (!del.isNull()) d->setData(Qt::DecorationRole, del);
        d->setToolTip(QStringLiteral("删除"));
        grdSel->setItem(r, kDeleteCol, d);
    }
}

// --- OK / Cancel ------------------------------------------------------------------------

void TCommSelForm::mConfirm()
{
    // With no rows the dialog shows a hint and stays open, with the result untouched.
    if (FRows.isEmpty()) {
        qxdlg::ShowHint(this, FMulti ? QStringLiteral("请添加品种") : QStringLiteral("请选择品种"));
        return;
    }
    // mSelComm is row 0, which in single mode is the only row.
    FSelComm = FRows.first();
    FSelComms = FRows;
    accept();
}

void TCommSelForm::mCancel() { reject(); }

// mCancel, Escape and any other rejection all pass through here, so the result is empty whenever
// the dialog is not accepted.
void TCommSelForm::reject()
{
    FSelComm = nullptr;
    FSelComms.clear();
    TQxBaseDialogForm::reject();
}

// --- keys and mouse ---------------------------------------------------------------------

bool TCommSelForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtInput) {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress) {
            // Focus or a click on the placeholder clears it. The blocker keeps this from starting
            // an empty search.
            if (edtInput->text() == Placeholder()) {
                const QSignalBlocker block(edtInput);
                edtInput->clear();
                edtInput->setStyleSheet(QStringLiteral("QLineEdit{color:black;background:white;}"));
            }
        } else if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (mWizardOpen() && isWizardKey(ke->key())) {
                keyPressEvent(ke);
                // Returning true keeps QLineEdit from moving its cursor or taking Enter. The
                // form's keyPressEvent handles these keys instead.
                return true;
            }
            // Typing over the placeholder replaces it.
            if (!ke->text().isEmpty() && ke->text().at(0).isPrint() && edtInput->text() == Placeholder()) {
                // The blocker stops the clear from firing a search. QLineEdit then inserts the key
                // itself, and that insertion fires textChanged once.
                const QSignalBlocker block(edtInput);
                edtInput->clear();
            }
        }
    } else if (o == grdSel->viewport() && e->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
        // rowAt gives -1 below the last row, and the mRowCount bound excludes the empty
        // placeholder row.
        const bool onDelete = grdSel->columnAt(p.x()) == kDeleteCol && grdSel->rowAt(p.y()) >= 0
                              && grdSel->rowAt(p.y()) < mRowCount();
        grdSel->viewport()->setCursor(onDelete ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Events not consumed above still go to the base filter and then to their targets.
    return TQxBaseDialogForm::eventFilter(o, e);
}

void TCommSelForm::keyPressEvent(QKeyEvent* e)
{
    // While the list is open the list keys act on it, and every other key falls through to the
    // normal handling below.
    if (mWizardOpen()) {
        switch (e->key()) {
        case Qt::Key_Up: mLineUp(); return;
        case Qt::Key_Down: mLineDown(); return;
        case Qt::Key_PageUp: mPageUp(); return;
        case Qt::Key_PageDown: mPageDown(); return;
        case Qt::Key_Return: case Qt::Key_Enter: mTakeMatch(); return;
        case Qt::Key_Escape: mCloseWizard(); return;
        default: break;
        }
    }
    switch (e->key()) {
    case Qt::Key_Return: case Qt::Key_Enter:
        mConfirm();
        return;
    case Qt::Key_Escape:
        mCancel();
        return;
    default:
        break;
    }
    // A letter or digit typed elsewhere in the form starts a search.
    const QString t = e->text();
    // Only a single ASCII letter or digit with no modifiers, typed while the input does not have
    // focus, qualifies. Example: typing 6 in the grid focuses edtInput, replaces the placeholder
    // and inserts "6", which starts a search.
    if (e->modifiers() == Qt::NoModifier && t.size() == 1 && t.at(0).unicode() < 0x80 && t.at(0).isLetterOrNumber()
        && !edtInput->hasFocus()) {
        edtInput->setFocus();
        if (edtInput->text() == Placeholder()) {
            const QSignalBlocker block(edtInput);
            edtInput->clear();
        }
        edtInput->insert(t);
        return;
    }
    TQxBaseDialogForm::keyPressEvent(e);
}
