/*
 * Builds the mock-trading frame, a column of nav labels that switches a stack of pages: account,
 * buy, sell, cancel, query, settings and help. The first pages also show a strip of sub-tabs over
 * three grids: positions, orders and today's executions. User actions become TMockTrade requests,
 * and the engine's answer signals reach the onTrade* handlers, which redraw the grids from the
 * engine's TTradeTable members. Overlays cover the whole frame when no user is logged in, during
 * clearing, or before the account is opened. A 5 s timer asks for quotes of the held, buy and sell
 * commodities while a table page is shown.
 */
#include "EMUTradeFrame.h"

#include "trading/MockTrade.h"
#include "trading/TradeChecks.h"
#include "trading/TradeMoney.h"

#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A selected nav or sub-tab label gets the On background and text colours, and every other label
// gets the Off pair. colour() applies them through a style sheet.
const QColor kNavOn(0x40, 0x40, 0x40), kNavOff(0x21, 0x21, 0x21);
const QColor kTextOn(0xED, 0xB4, 0x2F), kTextOff(0xC3, 0xC3, 0xC3);
// History grids show the engine's cached table in slices of this many rows. showHistory and
// mHistoryPage both divide by this value, rounding up.
constexpr int kPageRows = TMockTrade::kPageRows;
// A history query or next-page request comes within this many milliseconds of the last stamped one
// (q.dt). If so, it is refused with a hint instead of being sent.
constexpr qint64 kQueryGapMs = 300;

void colour(QLabel* l, bool on)
{
    l->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;}")
                         .arg((on ? kNavOn : kNavOff).name(), (on ? kTextOn : kTextOff).name()));
}

// Cells that sort as numbers when both are numbers.
class Cell : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Compares as numbers only when both texts parse, and as text otherwise. So "10" sorts after
    // "9", which plain text order would put first. Text like "买入" falls back to string order.
    bool operator<(const QTableWidgetItem& o) const override
    {
        bool a = false, b = false;
        const double x = text().toDouble(&a), y = o.text().toDouble(&b);
        return a && b ? x < y : text() < o.text();
    }
};

// Maps the one-letter trade type of a row to its display name. A code not in the table is shown
// unchanged.
QString tradeTypeText(const QString& t)
{
    static const QHash<QString, QString> names{{QStringLiteral("B"), QStringLiteral("买入")}, {QStringLiteral("S"), QStringLiteral("卖出")},
                                               {QStringLiteral("P"), QStringLiteral("派息")}, {QStringLiteral("F"), QStringLiteral("送股")},
                                               {QStringLiteral("C"), QStringLiteral("开户")}, {QStringLiteral("A"), QStringLiteral("配股")},
                                               {QStringLiteral("Z"), QStringLiteral("转增股")}, {QStringLiteral("T"), QStringLiteral("扣税")}};
    return names.value(t, t);
}

// State "0" maps to "未成交", which mCancel compares against the displayed text. Renaming it would
// stop cancelling from finding open orders. Unknown states are shown as they arrive.
QString orderStateText(const QString& s)
{
    static const QHash<QString, QString> names{{QStringLiteral("0"), QStringLiteral("未成交")}, {QStringLiteral("1"), QStringLiteral("已成交")},
                                               {QStringLiteral("2"), QStringLiteral("已撤单")}, {QStringLiteral("3"), QStringLiteral("系统清算撤单")}};
    return names.value(s, s);
}

// Amounts arrive as integer units and are divided by trading::kUnitsPerYuan. Empty or non-numeric
// text becomes 0, so a missing field shows as "0.000" with three decimals.
QString money(const QString& units, int decimals)
{
    return QString::number(units.toDouble() / trading::kUnitsPerYuan, 'f', decimals);
}

// Packs year, month and day into one decimal number, with the day in the last two digits and the
// month in the two before. mHistoryQuery sends it as the st/et bounds of a history query.
uint32_t yyyymmdd(const QDate& d) { return uint32_t(d.year() * 10000 + d.month() * 100 + d.day()); }

}  // namespace

// Every page, grid and overlay must exist before the final mSelectPage and mSelectSubTab calls,
// because those touch FPages, FSubStrip, FSubGrids and the nav labels.
TEMUTradeFrame::TEMUTradeFrame(TMockTrade* trade, TDataService* ds, QWidget* parent)
    : QWidget(parent), FTrade(trade), FDS(ds)
{
    setObjectName(QStringLiteral("EMUTradeFrame"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
    pal.setColor(QPalette::WindowText, kTextOff);
    setPalette(pal);
    setStyleSheet(QStringLiteral("QLabel{color:#C3C3C3;}"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    auto* nav = new QVBoxLayout;
    nav->setSpacing(1);
    const QStringList navTexts{QStringLiteral("账户信息"), QStringLiteral("委托买入"), QStringLiteral("委托卖出"),
                               QStringLiteral("委托撤单"), QStringLiteral("查    询"), QStringLiteral("系统设置"),
                               QStringLiteral("帮助说明")};
    // The "nav" property holds the label's index, and eventFilter passes it straight to
    // mSelectPage as a page index. So the order of navTexts must match the order of the
    // FPages->addWidget calls below.
    for (int i = 0; i < navTexts.size(); ++i) {
        auto* l = new QLabel(navTexts[i], this);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedSize(80, 26);
        l->installEventFilter(this);
        l->setProperty("nav", i);
        colour(l, false);
        FNav.append(l);
        nav->addWidget(l);
    }
    nav->addStretch();
    row->addLayout(nav);

    // mSelectPage shows the sub-table strip only for page indices up to pgSell. The account, buy
    // and sell pages must therefore stay at the front of this stack.
    FPages = new QStackedWidget(this);
    FPages->addWidget(makeAccountPage());
    FPages->addWidget(makeOrderPage(true));
    FPages->addWidget(makeOrderPage(false));
    FPages->addWidget(makeCancelPage());
    FPages->addWidget(makeQueryPage());
    FPages->addWidget(makeSettingsPage());
    auto* help = new QLabel(QStringLiteral("模拟炒股：开户得到10万元初始资金，按实时行情委托买卖；\n"
                                           "买入以卖一价成交，卖出以买一价成交；佣金0.03%(最低5元)，卖出另收印花税0.1%；\n"
                                           "当日买入的股票下一交易日才可卖出；收盘后系统清算，未成交委托自动撤单。"),
                            this);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
    FPages->addWidget(help);
    row->addWidget(FPages, 0);

    // The sub-tab strip and the table of the selected sub-tab.
    FSubStrip = new QWidget(this);
    auto* strip = new QVBoxLayout(FSubStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(1);
    // Removing '\r' leaves one newline between the two characters, so each title stacks vertically
    // in its narrow label. The "sub" property is the label's index and matches the order of the
    // grids added to FSubGrids.
    for (const QString& t : {QStringLiteral("持\r\n仓"), QStringLiteral("委\r\n托"), QStringLiteral("成\r\n交")}) {
        auto* l = new QLabel(QString(t).remove(QLatin1Char('\r')), FSubStrip);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedSize(22, 50);
        l->installEventFilter(this);
        l->setProperty("sub", int(FSub.size()));
        colour(l, false);
        FSub.append(l);
        strip->addWidget(l);
    }
    strip->addStretch();
    row->addWidget(FSubStrip);
    FSubGrids = new QStackedWidget(this);
    // The third list names the columns aligned right. The lambda redraws the grid in table order
    // when the header click cycle returns to unsorted.
    gridStock = makeGrid({QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("持仓数量"), QStringLiteral("可用数量"),
                          QStringLiteral("分摊成本价"), QStringLiteral("盈亏"), QStringLiteral("市价"), QStringLiteral("市值")},
                         {100, 100, 100, 100, 110, 100, 100, 100}, {4, 5, 6, 7}, [this] { drawStock(); });
    const QStringList orderHeads{QStringLiteral("申报时间"), QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("操作"),
                                 QStringLiteral("状态说明"), QStringLiteral("委托价格"), QStringLiteral("委托数量"), QStringLiteral("成交数量"),
                                 QStringLiteral("委托编号"), QStringLiteral("成交均价"), QStringLiteral("成交金额")};
    const QList<int> orderWidths{170, 100, 100, 80, 100, 100, 100, 100, 100, 100, 100};
    const QList<int> orderRight{5, 6, 7, 9, 10};
    gridOrder = makeGrid(orderHeads, orderWidths, orderRight, [this] { drawOrders(); });
    const QStringList execHeads{QStringLiteral("成交时间"), QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("操作"),
                                QStringLiteral("成交价格"), QStringLiteral("成交数量"), QStringLiteral("成交金额"), QStringLiteral("佣金"),
                                QStringLiteral("印花税"), QStringLiteral("过户费"), QStringLiteral("成交编号"), QStringLiteral("委托编号")};
    const QList<int> execWidths{170, 100, 100, 80, 100, 100, 100, 100, 100, 100, 100, 100};
    const QList<int> execRight{4, 5, 6, 7, 8, 9};
    gridExec = makeGrid(execHeads, execWidths, execRight, [this] { drawExecToday(); });
    FSubGrids->addWidget(gridStock);
    FSubGrids->addWidget(gridOrder);
    FSubGrids->addWidget(gridExec);
    row->addWidget(FSubGrids, 1);


    // Login calls mOnLoginLink(false) and register calls mOnLoginLink(true). When the hook is
    // unset the buttons do nothing.
    pnlNoLogin = makeOverlay(QStringLiteral("用户未登录或未注册"), {QStringLiteral("登录"), QStringLiteral("注册")},
                             {[this] { if (mOnLoginLink) mOnLoginLink(false); }, [this] { if (mOnLoginLink) mOnLoginLink(true); }});
    pnlClear = makeOverlay(QStringLiteral("系统正在清算，请稍后刷新重试....."), {QStringLiteral("刷新")}, {[this] { mRefresh(); }});
    // The join result comes back through onTradeJoin, which hides this overlay on success or when
    // the account already exists.
    pnlJoin = makeOverlay(QStringLiteral("初始资金：10万元"), {QStringLiteral("开户")},
                          {[this] { if (FTrade) FTrade->mAskTradeJoin(1000000000); }});

    // Each tick adds the buy and sell commodities to the engine's CommodityList and asks for mock
    // quotes for the whole list. drawStock rebuilds that list from positions. Nothing is sent
    // while the engine is clearing or the list is empty.
    mAskTimer.setInterval(5000);
    connect(&mAskTimer, &QTimer::timeout, this, [this] {
        if (!FTrade || FTrade->IsClear || !FDS) return;
        for (TCommodity* c : {BuyComm, SellComm})
            if (c && !FTrade->CommodityList.contains(c->mstrFullCode())) FTrade->CommodityList.append(c->mstrFullCode());
        if (!FTrade->CommodityList.isEmpty()) FDS->mAskMockList(FTrade->CommodityList);
    });
    // A one-shot 1 s delay before mRefresh, started only after a single cancel succeeds.
    Timer1.setInterval(1000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TEMUTradeFrame::mRefresh);

    if (FTrade) {
        connect(FTrade, &TMockTrade::tradeLogin, this, &TEMUTradeFrame::onTradeLogin);
        connect(FTrade, &TMockTrade::tradeJoin, this, &TEMUTradeFrame::onTradeJoin);
        connect(FTrade, &TMockTrade::tradeSubmit, this, &TEMUTradeFrame::onTradeSubmit);
        connect(FTrade, &TMockTrade::tradeCancel, this, &TEMUTradeFrame::onTradeCancel);
        connect(FTrade, &TMockTrade::tradeQuery, this, &TEMUTradeFrame::onTradeQuery);
        // Engine text messages pop up only while the frame is visible; otherwise they are dropped.
        connect(FTrade, &TMockTrade::tradeMessage, this, [this](const QString& t) { if (isVisible()) message(t); });
    }
    mSelectPage(pgAccount);
    mSelectSubTab(stStock);
}

// ---------------------------------------------------------------------------
// Building

QTableWidget* TEMUTradeFrame::makeGrid(const QStringList& heads, const QList<int>& widths, const QList<int>& rightCols,
                                      std::function<void()> refill)
{
    auto* g = new QTableWidget(0, int(heads.size()), this);
    g->setHorizontalHeaderLabels(heads);
    for (int i = 0; i < widths.size(); ++i) g->setColumnWidth(i, widths[i]);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setStyleSheet(QStringLiteral("QTableWidget{background:#101010;color:#C3C3C3;gridline-color:#303030;}"
                                    "QHeaderView::section{background:#212121;color:#C3C3C3;border:1px solid #303030;}"));
    // Stored as a dynamic property so that setRow, which only gets the grid, can align each new
    // cell.
    g->setProperty("right", QVariant::fromValue(rightCols));
    // Header clicks cycle a column: descending, ascending, unsorted (server order).
    auto state = std::make_shared<std::pair<int, int>>(-1, 0);
    g->horizontalHeader()->setSortIndicatorShown(false);
    connect(g->horizontalHeader(), &QHeaderView::sectionClicked, g, [g, state, refill](int col) {
        if (state->first != col) *state = {col, 1};
        else state->second = (state->second + 1) % 3;
        if (state->second == 0) {
            g->horizontalHeader()->setSortIndicatorShown(false);
            refill();
            return;
        }
        const Qt::SortOrder order = state->second == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        g->horizontalHeader()->setSortIndicatorShown(true);
        g->horizontalHeader()->setSortIndicator(col, order);
        // Sorting is a one-off reorder of the current items. The next redraw of the grid puts rows
        // back in table order without reapplying this sort.
        g->sortItems(col, order);
    });
    return g;
}

QWidget* TEMUTradeFrame::makeAccountPage()
{
    auto* w = new QWidget(this);
    // Row i holds head i and lblAccount[i]. drawAccount fills every index except 1, which keeps
    // the fixed account type text set below.
    auto* grid = new QGridLayout(w);
    const QStringList heads{QStringLiteral("总资产"), QStringLiteral("帐户类型"), QStringLiteral("总盈亏"),
                            QStringLiteral("股票市值"), QStringLiteral("冻结金额"), QStringLiteral("可用金额")};
    for (int i = 0; i < heads.size(); ++i) {
        grid->addWidget(new QLabel(heads[i] + QStringLiteral("："), w), i, 0, Qt::AlignRight);
        lblAccount[i] = new QLabel(w);
        grid->addWidget(lblAccount[i], i, 1, Qt::AlignLeft);
    }
    lblAccount[1]->setText(QStringLiteral("人民币"));
    grid->setRowStretch(int(heads.size()), 1);
    w->setFixedWidth(220);
    return w;
}

// One builder serves both order pages. The finished widgets are stored in either the Buy or the
// Sell members, and every later handler picks between those by its buy flag.
QWidget* TEMUTradeFrame::makeOrderPage(bool buy)
{
    auto* w = new QWidget(this);
    auto* grid = new QGridLayout(w);
    auto* name = new QLabel(w);
    auto* code = new QLineEdit(w);
    auto* price = new QLineEdit(w);
    auto* last = new QLabel(QStringLiteral("0.00"), w);
    auto* can = new QLabel(QStringLiteral("0"), w);
    auto* qty = new QLineEdit(w);
    auto* btn = new QPushButton(buy ? QStringLiteral("买入") : QStringLiteral("卖出"), w);
    code->setMaxLength(6);
    // Codes are limited to six digits, prices to digits and dots, and quantities to ten digits.
    // Range and tick checks are left to trading::CheckBuy and CheckSell.
    code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), code));
    price->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), price));
    qty->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), qty));
    last->setCursor(Qt::PointingHandCursor);
    can->setCursor(Qt::PointingHandCursor);
    last->installEventFilter(this);
    can->installEventFilter(this);
    // These properties carry the buy flag, so eventFilter opens the price or quantity menu for the
    // right page when a label is clicked.
    last->setProperty("priceMenu", buy);
    can->setProperty("qtyMenu", buy);
    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("证券名称"), w), r, 0);
    grid->addWidget(name, r++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("证券代码"), w), r, 0);
    grid->addWidget(code, r++, 1);
    grid->addWidget(new QLabel(buy ? QStringLiteral("买入价格") : QStringLiteral("卖出价格"), w), r, 0);
    grid->addWidget(price, r, 1);
    grid->addWidget(last, r++, 2);
    grid->addWidget(new QLabel(buy ? QStringLiteral("可买数量") : QStringLiteral("可卖数量"), w), r, 0);
    grid->addWidget(can, r++, 1);
    grid->addWidget(new QLabel(buy ? QStringLiteral("买入数量") : QStringLiteral("卖出数量"), w), r, 0);
    grid->addWidget(qty, r++, 1);
    grid->addWidget(btn, r++, 1);
    grid->setRowStretch(r, 1);
    w->setFixedWidth(240);
    // A lookup runs only when six digits are typed or the field is emptied; emptying resets the
    // page. Enter forces codeChanged at any length, but codeChanged still does nothing past the
    // reset unless there are six digits.
    connect(code, &QLineEdit::textEdited, this, [this, buy](const QString& t) {
        if (t.size() == 6 || t.isEmpty()) codeChanged(buy, true);
    });
    connect(code, &QLineEdit::returnPressed, this, [this, buy] { codeChanged(buy, true); });
    connect(price, &QLineEdit::editingFinished, this, [this, buy] { priceLeft(buy); });
    // Enter in the price field moves on to the quantity; Enter in the quantity field submits the
    // order, like the button.
    connect(price, &QLineEdit::returnPressed, qty, [qty] { qty->setFocus(); });
    connect(qty, &QLineEdit::returnPressed, this, [this, buy] { buy ? mBuy() : mSell(); });
    connect(btn, &QPushButton::clicked, this, [this, buy] { buy ? mBuy() : mSell(); });
    if (buy) {
        lblBuyName = name, edtBuyCode = code, edtBuyPrice = price, lblBuyNew = last, lblCanBuy = can, edtBuyQty = qty, btnBuy = btn;
    } else {
        lblSellName = name, edtSellCode = code, edtSellPrice = price, lblSellNew = last, lblCanSell = can, edtSellQty = qty, btnSell = btn;
    }
    return w;
}

QWidget* TEMUTradeFrame::makeCancelPage()
{
    auto* w = new QWidget(this);
    auto* col = new QVBoxLayout(w);
    auto* buttons = new QHBoxLayout;
    const QStringList texts{QStringLiteral("撤单"), QStringLiteral("撤全部"), QStringLiteral("撤委买"), QStringLiteral("撤委卖")};
    // The button index goes to mCancel: 0 the selected row, 1 all open orders, 2 open buys, 3 open
    // sells. The same index picks the confirmation question there.
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QPushButton(texts[i], w);
        connect(b, &QPushButton::clicked, this, [this, i] { mCancel(i); });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    col->addLayout(buttons);
    // mCancel reads columns 3 (operation), 4 (state text) and 8 (order number) of this grid, so
    // those positions must stay. fillOrders fills it with open orders only.
    gridCancel = makeGrid({QStringLiteral("申报时间"), QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("操作"),
                           QStringLiteral("状态说明"), QStringLiteral("委托价格"), QStringLiteral("委托数量"), QStringLiteral("成交数量"),
                           QStringLiteral("委托编号"), QStringLiteral("成交均价"), QStringLiteral("成交金额")},
                          {170, 100, 100, 80, 100, 100, 100, 100, 100, 100, 100}, {5, 6, 7, 9, 10}, [this] { drawOrders(); });
    connect(gridCancel, &QTableWidget::cellDoubleClicked, this, [this] { mCancel(0); });
    col->addWidget(gridCancel, 1);
    return w;
}

QWidget* TEMUTradeFrame::makeQueryPage()
{
    // Stack index equals the query menu index: today's orders, today's executions, history of
    // executions, and the funds flow. mSelectQuery switches both together.
    FQueryPages = new QStackedWidget(this);
    gridQOrder = makeGrid({QStringLiteral("申报时间"), QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("操作"),
                           QStringLiteral("状态说明"), QStringLiteral("委托价格"), QStringLiteral("委托数量"), QStringLiteral("成交数量"),
                           QStringLiteral("委托编号"), QStringLiteral("成交均价"), QStringLiteral("成交金额")},
                          {170, 100, 100, 80, 100, 100, 100, 100, 100, 100, 100}, {5, 6, 7, 9, 10}, [this] { drawOrders(); });
    const QStringList execHeads{QStringLiteral("成交时间"), QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("操作"),
                                QStringLiteral("成交价格"), QStringLiteral("成交数量"), QStringLiteral("成交金额"), QStringLiteral("佣金"),
                                QStringLiteral("印花税"), QStringLiteral("过户费"), QStringLiteral("成交编号"), QStringLiteral("委托编号")};
    const QList<int> execWidths{170, 100, 100, 80, 100, 100, 100, 100, 100, 100, 100, 100};
    gridQExec = makeGrid(execHeads, execWidths, {4, 5, 6, 7, 8, 9}, [this] { drawExecToday(); });
    // This grid's unsorted refill shows the current cached history page again rather than
    // reloading, unlike gridQExec, which draws today's executions.
    gridHExec = makeGrid(execHeads, execWidths, {4, 5, 6, 7, 8, 9}, [this] { showHistory(true, false); });
    gridFlow = makeGrid({QStringLiteral("日期时间"), QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("交易类型"),
                         QStringLiteral("成交编号"), QStringLiteral("前余额"), QStringLiteral("发生金额"), QStringLiteral("当前余额"),
                         QStringLiteral("成交金额"), QStringLiteral("成交数量"), QStringLiteral("其它费用"), QStringLiteral("备注")},
                        {170, 100, 100, 100, 100, 140, 100, 140, 100, 100, 100, 100}, {5, 6, 7, 8, 9, 10},
                        [this] { showHistory(false, false); });
    FQueryPages->addWidget(gridQOrder);
    FQueryPages->addWidget(gridQExec);
    // Index h is 0 for execution history and 1 for the funds flow. dtFrom, dtTo, btnPrev and
    // btnNext use the same indexing in mHistoryQuery and showHistory.
    for (int h = 0; h < 2; ++h) {
        auto* page = new QWidget(this);
        auto* col = new QVBoxLayout(page);
        auto* bar = new QHBoxLayout;
        bar->addWidget(new QLabel(QStringLiteral("日期"), page));
        dtFrom[h] = new QDateEdit(QDate::currentDate(), page);
        dtTo[h] = new QDateEdit(QDate::currentDate(), page);
        for (QDateEdit* d : {dtFrom[h], dtTo[h]}) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        }
        bar->addWidget(dtFrom[h]);
        bar->addWidget(new QLabel(QStringLiteral("日期"), page));
        bar->addWidget(dtTo[h]);
        auto* query = new QPushButton(QStringLiteral("查询"), page);
        btnPrev[h] = new QPushButton(QStringLiteral("上一页"), page);
        btnNext[h] = new QPushButton(QStringLiteral("下一页"), page);
        const bool exec = h == 0;
        connect(query, &QPushButton::clicked, this, [this, exec] { mHistoryQuery(exec); });
        connect(btnPrev[h], &QPushButton::clicked, this, [this, exec] { mHistoryPage(exec, -1); });
        connect(btnNext[h], &QPushButton::clicked, this, [this, exec] { mHistoryPage(exec, 1); });
        bar->addWidget(query);
        bar->addWidget(btnPrev[h]);
        bar->addWidget(btnNext[h]);
        bar->addStretch();
        col->addLayout(bar);
        col->addWidget(exec ? gridHExec : gridFlow, 1);
        FQueryPages->addWidget(page);
    }
    FQueryMenu = new QMenu(this);
    const QStringList items{QStringLiteral("当日委托"), QStringLiteral("当日成交"), QStringLiteral("历史成交"), QStringLiteral("资金流水")};
    for (int i = 0; i < items.size(); ++i) {
        QAction* a = FQueryMenu->addAction(items[i]);
        a->setCheckable(true);
        a->setChecked(i == 0);
        // FtmpB is set around the call so that mSelectPage does not pop the menu up again in reply
        // to a choice just made from it.
        connect(a, &QAction::triggered, this, [this, i] {
            FtmpB = true;
            mSelectQuery(i);
            FtmpB = false;
        });
    }
    return FQueryPages;
}

QWidget* TEMUTradeFrame::makeSettingsPage()
{
    auto* w = new QWidget(this);
    auto* grid = new QGridLayout(w);
    grid->addWidget(new QLabel(QStringLiteral("交易设置"), w), 0, 0, 1, 2);
    const QStringList heads{QStringLiteral("默认买入价格："), QStringLiteral("默认卖出价格："), QStringLiteral("默认买入数量："),
                            QStringLiteral("默认卖出数量：")};
    const QStringList qtyItems{QStringLiteral("空"), QStringLiteral("全仓"), QStringLiteral("1/2"), QStringLiteral("1/3"),
                               QStringLiteral("1/4"), QStringLiteral("1/5"), QStringLiteral("1/6")};
    // Price entries 0 to 4 are depth levels one to five, 5 is the latest price and 6 leaves the
    // field empty; codeChanged reads these indices. The quantity indices are passed on to the
    // trading default-quantity helpers.
    const QList<QStringList> items{
        {QStringLiteral("卖一价"), QStringLiteral("卖二价"), QStringLiteral("卖三价"), QStringLiteral("卖四价"), QStringLiteral("卖五价"),
         QStringLiteral("最新价"), QStringLiteral("空")},
        {QStringLiteral("买一价"), QStringLiteral("买二价"), QStringLiteral("买三价"), QStringLiteral("买四价"), QStringLiteral("买五价"),
         QStringLiteral("最新价"), QStringLiteral("空")},
        qtyItems, qtyItems};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(heads[i], w), i + 1, 0, Qt::AlignRight);
        cbSetting[i] = new QComboBox(w);
        cbSetting[i]->addItems(items[i]);
        grid->addWidget(cbSetting[i], i + 1, 1);
        // Every index change writes the settings at once. loadSettings sets FLoadingSettings so
        // that its own setCurrentIndex calls do not save.
        connect(cbSetting[i], &QComboBox::currentIndexChanged, this, [this] { saveSettings(); });
    }
    const QList<QPair<QString, QString>> fees{{QStringLiteral("佣金费率："), QStringLiteral("0.03%(最低5元)")},
                                              {QStringLiteral("深圳A股印花税率："), QStringLiteral("0.1%")},
                                              {QStringLiteral("深圳A股过户费："), QStringLiteral("0")},
                                              {QStringLiteral("上证A股印花税率："), QStringLiteral("0.1%")},
                                              {QStringLiteral("上证A股过户费："), QStringLiteral("0.1%（最低1元）")}};
    // Rows 1 to 4 hold the combos, so the fixed fee texts start at row 5.
    int r = 5;
    for (const auto& [k, v] : fees) {
        grid->addWidget(new QLabel(k, w), r, 0, Qt::AlignRight);
        grid->addWidget(new QLabel(v, w), r++, 1);
    }
    grid->setRowStretch(r, 1);
    return w;
}

// Builds a hidden full-frame cover with centred text. Button i is bound to actions[i], and callers
// show, raise and resize it themselves.
QWidget* TEMUTradeFrame::makeOverlay(const QString& text, const QStringList& buttons,
                                     const QList<std::function<void()>>& actions)
{
    auto* w = new QWidget(this);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
    w->setPalette(p);
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    auto* l = new QLabel(text, w);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:#C3C3C3;font-size:16px;"));
    col->addWidget(l);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (int i = 0; i < buttons.size(); ++i) {
        auto* b = new QPushButton(buttons[i], w);
        connect(b, &QPushButton::clicked, this, actions.value(i));
        row->addWidget(b);
    }
    row->addStretch();
    col->addLayout(row);
    col->addStretch();
    w->hide();
    return w;
}

void TEMUTradeFrame::resizeEvent(QResizeEvent* e)
{
    // The overlays sit outside every layout, so each resize must stretch them over the whole frame
    // again.
    QWidget::resizeEvent(e);
    for (QWidget* o : {pnlNoLogin, pnlClear, pnlJoin})
        if (o) o->setGeometry(rect());
}

bool TEMUTradeFrame::eventFilter(QObject* o, QEvent* e)
{
    // Only mouse presses are handled. The clicked label is identified by the property set on it at
    // construction, and true is returned so the press goes no further.
    if (e->type() != QEvent::MouseButtonPress) return QWidget::eventFilter(o, e);
    const QVariant nav = o->property("nav"), sub = o->property("sub");
    const QVariant priceMenu = o->property("priceMenu"), qtyMenu = o->property("qtyMenu");
    if (nav.isValid()) {
        const int i = nav.toInt();
        // The query and settings entries react to a second click.
        if (i != FPage || i == pgQuery || i == pgSettings) mSelectPage(i);
        return true;
    }
    if (sub.isValid()) {
        mSelectSubTab(sub.toInt());
        return true;
    }
    if (priceMenu.isValid()) {
        showPriceMenu(priceMenu.toBool());
        return true;
    }
    if (qtyMenu.isValid()) {
        showQtyMenu(qtyMenu.toBool());
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Navigation

void TEMUTradeFrame::Init(TCommodity* AComm)
{
    FCurComm = AComm;
    // The first call selects the account page and positions tab. Later calls keep whatever page
    // the user left open.
    if (!FInited) {
        FInited = true;
        mSelectPage(pgAccount);
        mSelectSubTab(stStock);
    }
    // Quote polling resumes only when the current page shows the sub-tables; mSelectPage stops it
    // for the other pages.
    if (FPage <= pgSell) mAskTimer.start();
    loadSettings();
    // Both order pages get the current commodity. byUser is false, so mOnShowSecurity is not
    // called for this programmatic lookup.
    if (FCurComm) {
        edtBuyCode->setText(FCurComm->mstrCode());
        codeChanged(true, false);
        edtSellCode->setText(FCurComm->mstrCode());
        codeChanged(false, false);
    }
    // Every view is redrawn from the engine's tables as they stand, so the frame reflects cached
    // data before any new answer arrives.
    drawAccount();
    drawStock();
    drawOrders();
    drawExecToday();
    showHistory(true, false);
    showHistory(false, false);
    // History paging stays disabled until a history query or answer calls showHistory to set the
    // buttons.
    for (int h = 0; h < 2; ++h) {
        btnPrev[h]->setEnabled(false);
        btnNext[h]->setEnabled(false);
    }
    pnlNoLogin->hide();
    pnlJoin->hide();
    // Without a data service or a user name the login overlay covers everything and the rest is
    // skipped. Otherwise the clearing overlay comes first, then the join overlay if no account is
    // open.
    if (!FDS || FDS->mUserInfo().strUserName.isEmpty()) {
        pnlNoLogin->setGeometry(rect());
        pnlNoLogin->show();
        pnlNoLogin->raise();
        return;
    }
    IsClear = false;
    if (FTrade && FTrade->IsClear) Clearing(true);
    else if (FTrade && !FTrade->IsJoin) {
        pnlJoin->setGeometry(rect());
        pnlJoin->show();
        pnlJoin->raise();
    }
}

void TEMUTradeFrame::mStopData() { mAskTimer.stop(); }

void TEMUTradeFrame::Logout()
{
    pnlNoLogin->setGeometry(rect());
    pnlNoLogin->show();
    pnlNoLogin->raise();
}

// IsClear mirrors the engine state given by the caller. The overlay is only raised when shown, so
// hiding it leaves the stacking order untouched.
void TEMUTradeFrame::Clearing(bool Value)
{
    IsClear = Value;
    pnlClear->setGeometry(rect());
    pnlClear->setVisible(Value);
    if (Value) pnlClear->raise();
}

// Indices outside 0..pgCount are ignored. The old nav label loses its highlight before FPage
// changes, since colour() needs the previous index.
void TEMUTradeFrame::mSelectPage(int page)
{
    if (page < 0 || page >= pgCount) return;
    if (FPage >= 0 && FPage < FNav.size()) colour(FNav[FPage], false);
    FPage = page;
    colour(FNav[page], true);
    FPages->setCurrentIndex(page);
    const bool withTable = page <= pgSell;
    FSubStrip->setVisible(withTable);
    FSubGrids->setVisible(withTable);
    if (withTable) {
        mAskTimer.start();
        // Entering the buy or sell page reloads the current commodity with byUser true, so
        // mOnShowSecurity fires and price and quantity defaults are recomputed.
        if (FCurComm && (page == pgBuy || page == pgSell)) {
            QLineEdit* code = page == pgBuy ? edtBuyCode : edtSellCode;
            code->setText(FCurComm->mstrCode());
            codeChanged(page == pgBuy, true);
        }
    } else {
        mAskTimer.stop();
    }
    // The query page always reapplies the last chosen query. The menu pops up at the cursor unless
    // the change came from the menu itself or the frame is hidden.
    if (page == pgQuery) {
        mSelectQuery(FQuery);
        if (!FtmpB && isVisible()) FQueryMenu->popup(QCursor::pos());
    }
}

void TEMUTradeFrame::mSelectSubTab(int tab)
{
    if (tab < 0 || tab >= FSub.size()) return;
    for (int i = 0; i < FSub.size(); ++i) colour(FSub[i], i == tab);
    FSubTab = tab;
    FSubGrids->setCurrentIndex(tab);
}

void TEMUTradeFrame::mSelectQuery(int query)
{
    // Indices outside 0..qFundsFlow are ignored. The menu check marks are kept in step with the
    // stack, and FtmpB keeps mSelectPage from popping the menu up again.
    if (query < 0 || query > qFundsFlow) return;
    FQuery = query;
    const QList<QAction*> acts = FQueryMenu->actions();
    for (int i = 0; i < acts.size(); ++i) acts[i]->setChecked(i == query);
    FQueryPages->setCurrentIndex(query);
    if (FPage != pgQuery) {
        FtmpB = true;
        mSelectPage(pgQuery);
        FtmpB = false;
    }
}

// ---------------------------------------------------------------------------
// Buy and sell pages

void TEMUTradeFrame::codeChanged(bool buy, bool byUser)
{
    QLineEdit* code = buy ? edtBuyCode : edtSellCode;
    QLineEdit* price = buy ? edtBuyPrice : edtSellPrice;
    QLineEdit* qty = buy ? edtBuyQty : edtSellQty;
    QLabel* name = buy ? lblBuyName : lblSellName;
    QLabel* last = buy ? lblBuyNew : lblSellNew;
    QLabel* can = buy ? lblCanBuy : lblCanSell;
    // A reference to the member pointer, so assigning comm sets BuyComm or SellComm directly.
    TCommodity*& comm = buy ? BuyComm : SellComm;
    // Everything is cleared first, so a bad or incomplete code leaves an empty page with no
    // commodity, and priceLeft and the order checks see it as unknown.
    name->clear();
    last->setText(QStringLiteral("0.00"));
    last->setStyleSheet(QString());
    can->setText(QStringLiteral("0"));
    price->clear();
    qty->clear();
    comm = nullptr;
    const QString text = code->text().trimmed();
    if (text.size() != 6 || !FDS) return;
    const TSecurityRegistry& reg = FDS->mRegistry();
    // SH is tried before SZ and index commodities are skipped, so the first tradable match wins.
    for (const char* prefix : {"SH", "SZ"}) {
        TCommodity* c = reg.mGetCommByCode(QString::fromLatin1(prefix) + text);
        if (c && c->meCommType() != ctINDEX) {
            comm = c;
            break;
        }
    }
    if (!comm) return;
    name->setText(comm->mstrName());
    updateNewPrice(buy);
    const TTradeSettings set = FDS->mDocs().mReadTradeSettings();
    const int item = buy ? set.miBuyPrice : set.miSellPrice;
    double p = 0;
    // A buy takes the ask at the chosen level and a sell the bid: setting 2 on the buy page uses
    // mGetSellPrice(2). Setting 5 uses the latest price, 6 fills nothing, and a zero price is
    // never written.
    if (item >= 0 && item <= 4) p = buy ? comm->mGetSellPrice(item) : comm->mGetBuyPrice(item);
    else if (item == 5) p = comm->msNew();
    if (item != 6 && p > 0) price->setText(trading::PriceText(p, comm->mbyPrec()));
    priceLeft(buy);
    if (byUser && mOnShowSecurity) mOnShowSecurity(comm);
    price->setFocus();
}

// Red above the last close, green below it, grey when equal or when there is no live price. A
// missing price shows as 0.
void TEMUTradeFrame::updateNewPrice(bool buy)
{
    TCommodity* c = buy ? BuyComm : SellComm;
    QLabel* last = buy ? lblBuyNew : lblSellNew;
    if (!c) return;
    const double p = c->msNew();
    last->setText(trading::PriceText(p > 0 ? p : 0, c->mbyPrec()));
    const double lc = c->msLastClose();
    last->setStyleSheet(p > lc && p > 0 ? QStringLiteral("color:#FF5C5C;") : p < lc && p > 0 ? QStringLiteral("color:#39E365;")
                                                                                             : QStringLiteral("color:#C3C3C3;"));
}

// Scans the positions table for the full code and returns its AvailableQty. It returns 0 when the
// commodity is not held or there is no engine.
int64_t TEMUTradeFrame::canSellOf(TCommodity* c) const
{
    if (!c || !FTrade) return 0;
    const TTradeTable& t = FTrade->cdsStock;
    for (int i = 0; i < t.rowCount(); ++i)
        if (t.value(i, QStringLiteral("StockCode")) == c->mstrFullCode()) return t.value(i, QStringLiteral("AvailableQty")).toLongLong();
    return 0;
}

// Recomputes the amount the user can buy or sell and the default quantity from the settings. A
// result of -1 means no default, and the quantity field is left empty.
void TEMUTradeFrame::priceLeft(bool buy)
{
    TCommodity* c = buy ? BuyComm : SellComm;
    if (!c || !FDS) return;
    const TTradeSettings set = FDS->mDocs().mReadTradeSettings();
    int64_t units = 0;
    // A buy counts as priced only if the text parses to a positive number of units. Otherwise the
    // can-buy amount is 0 and no default quantity is filled in.
    const bool priced = trading::parsePriceUnits((buy ? edtBuyPrice : edtSellPrice)->text(), &units) && units > 0;
    if (buy) {
        const int64_t can = priced && FTrade ? trading::CanBuy(FTrade->AvailableAmount, units) : 0;
        lblCanBuy->setText(QString::number(can));
        const int64_t q = priced && FTrade ? trading::DefaultBuyQty(set.miBuyQty, FTrade->AvailableAmount, units) : -1;
        edtBuyQty->setText(q >= 0 ? QString::number(q) : QString());
    } else {
        const int64_t can = canSellOf(c);
        lblCanSell->setText(QString::number(can));
        // A sell default needs a live price, but its limit comes from the held position, not the
        // price field.
        const int64_t q = c->msNew() > 0 ? trading::DefaultSellQty(set.miSellQty, can) : -1;
        edtSellQty->setText(q >= 0 ? QString::number(q) : QString());
    }
}

void TEMUTradeFrame::showPriceMenu(bool buy)
{
    TCommodity* c = buy ? BuyComm : SellComm;
    QMenu menu(this);
    const QStringList asks{QStringLiteral("卖五"), QStringLiteral("卖四"), QStringLiteral("卖三"), QStringLiteral("卖二"), QStringLiteral("卖一")};
    const QStringList bids{QStringLiteral("买一"), QStringLiteral("买二"), QStringLiteral("买三"), QStringLiteral("买四"), QStringLiteral("买五")};
    QLineEdit* price = buy ? edtBuyPrice : edtSellPrice;
    auto put = [this, c, price, buy](double p) {
        if (!c) return;
        price->setText(trading::PriceText(p, c->mbyPrec()));
        priceLeft(buy);
    };
    // The asks are listed from level five down to level one (4 - i), then the bids from one to
    // five. Picking one fills the price and recomputes the quantities through put.
    for (int i = 0; i < 5; ++i) menu.addAction(asks[i], this, [c, put, i] { if (c) put(c->mGetSellPrice(4 - i)); });
    menu.addSeparator();
    for (int i = 0; i < 5; ++i) menu.addAction(bids[i], this, [c, put, i] { if (c) put(c->mGetBuyPrice(i)); });
    menu.exec(QCursor::pos());
}

void TEMUTradeFrame::showQtyMenu(bool buy)
{
    QMenu menu(this);
    const QStringList items{QStringLiteral("全仓"), QStringLiteral("2/3仓位"), QStringLiteral("1/2仓位"), QStringLiteral("1/3仓位"),
                            QStringLiteral("1/4仓位"), QStringLiteral("1/5仓位")};
    for (int i = 0; i < items.size(); ++i)
        menu.addAction(items[i], this, [this, buy, i] {
            // The quantity is based on the text of the can-buy or can-sell label, so it uses
            // whatever priceLeft last wrote there.
            const int64_t can = (buy ? lblCanBuy : lblCanSell)->text().toLongLong();
            (buy ? edtBuyQty : edtSellQty)->setText(QString::number(trading::ShortcutQty(i, can)));
        });
    menu.exec(QCursor::pos());
}

void TEMUTradeFrame::mBuy()
{
    trading::TOrderInput in;
    in.code = edtBuyCode->text();
    in.known = BuyComm != nullptr;
    in.price = edtBuyPrice->text();
    in.qty = edtBuyQty->text();
    if (BuyComm) {
        in.upLimit = BuyComm->msAdvStop();
        in.downLimit = BuyComm->msDecStop();
    }
    // CheckBuy validates code, price range and quantity together. On failure its message is shown
    // and focus goes to the field it names.
    const trading::TOrderCheck r = trading::CheckBuy(in);
    if (!r.ok()) {
        message(r.message);
        (r.field == trading::TOrderField::Code ? edtBuyCode : r.field == trading::TOrderField::Price ? edtBuyPrice : edtBuyQty)->setFocus();
        return;
    }
    const QString text = QStringLiteral("证券代码：%1\n证券名称：%2\n买入价格：%3元\n买入数量：%4股\n\n您是确认以上委托？")
                             .arg(in.code.trimmed(), BuyComm->mstrName(), in.price.trimmed(), QString::number(r.qty));
    if (!confirmOrder(text)) return;
    // Side 0 is a buy; the price and quantity go as units and shares taken from the check, not
    // from the raw text.
    if (FTrade) FTrade->mAskTradeOrder(0, BuyComm->mstrFullCode(), uint32_t(r.priceUnits), uint32_t(r.qty));
}

void TEMUTradeFrame::mSell()
{
    trading::TOrderInput in;
    in.code = edtSellCode->text();
    in.known = SellComm != nullptr;
    in.price = edtSellPrice->text();
    in.qty = edtSellQty->text();
    // The sell check limits the quantity by the can-sell label, which canSellOf filled from the
    // positions table.
    in.canSell = lblCanSell->text().toLongLong();
    if (SellComm) {
        in.upLimit = SellComm->msAdvStop();
        in.downLimit = SellComm->msDecStop();
    }
    const trading::TOrderCheck r = trading::CheckSell(in);
    if (!r.ok()) {
        message(r.message);
        (r.field == trading::TOrderField::Code ? edtSellCode : r.field == trading::TOrderField::Price ? edtSellPrice : edtSellQty)->setFocus();
        return;
    }
    const QString text = QStringLiteral("证券代码：%1\n证券名称：%2\n卖出价格：%3元\n卖出数量：%4股\n\n您是确认以上委托？")
                             .arg(in.code.trimmed(), SellComm->mstrName(), in.price.trimmed(), QString::number(r.qty));
    if (!confirmOrder(text)) return;
    // Side 1 is a sell. The answer arrives in onTradeSubmit.
    if (FTrade) FTrade->mAskTradeOrder(1, SellComm->mstrFullCode(), uint32_t(r.priceUnits), uint32_t(r.qty));
}

bool TEMUTradeFrame::confirmOrder(const QString& text)
{
    // A host-set mOnConfirm replaces the built-in dialog completely. Its return value decides
    // whether the order is sent.
    if (mOnConfirm) return mOnConfirm(text);
    // The confirmation "委托确认": Enter confirms, Esc closes.
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("委托确认"));
    auto* col = new QVBoxLayout(&dlg);
    auto* l = new QLabel(text, &dlg);
    l->setStyleSheet(QStringLiteral("color:#000000;"));
    col->addWidget(l);
    QPushButton *ok = nullptr, *cancel = nullptr;
    col->addLayout(qxdlg::OkCancelRow(&dlg, ok, cancel));
    // OK is the default button, so Enter accepts.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    return dlg.exec() == QDialog::Accepted;
}

// Asks for positions, account, orders and today's executions. Each answer comes back through
// onTradeQuery under the same kind number and redraws its view.
void TEMUTradeFrame::mRefresh()
{
    if (!FTrade) return;
    FTrade->mAskTradeQuery(1, {}, {}, false);
    FTrade->mAskTradeQuery(0, {}, {}, false);
    FTrade->mAskTradeQuery(2, {}, {}, false);
    FTrade->mAskTradeQuery(3, {}, {}, true);
}

// Collects the order numbers of rows still shown as open, keeping only numbers that parse as
// unsigned 64-bit. With nothing to cancel it returns silently, without asking.
void TEMUTradeFrame::mCancel(int which)
{
    QStringList numbers;
    auto take = [&](int row) {
        const QTableWidgetItem* state = gridCancel->item(row, 4);
        const QTableWidgetItem* no = gridCancel->item(row, 8);
        if (!state || !no || state->text() != QStringLiteral("未成交")) return;
        bool ok = false;
        no->text().toULongLong(&ok);   // order numbers are 64-bit
        if (ok) numbers.append(no->text());
    };
    if (which == 0) {
        if (gridCancel->currentRow() >= 0) take(gridCancel->currentRow());
    } else {
        for (int r = 0; r < gridCancel->rowCount(); ++r) {
            const QTableWidgetItem* op = gridCancel->item(r, 3);
            if (which == 2 && (!op || op->text() != QStringLiteral("买入"))) continue;
            if (which == 3 && (!op || op->text() != QStringLiteral("卖出"))) continue;
            take(r);
        }
    }
    if (numbers.isEmpty()) return;
    static const char* questions[] = {"您是否确认撤销这1笔委托？", "您是否确认撤销全部委托？", "您是否确认撤销全部买入委托？",
                                      "您是否确认撤销全部卖出委托？"};
    if (!qxdlg::AskYesNo(this, QString::fromUtf8(questions[which]), QStringLiteral("撤单确认"))) return;
    if (FTrade) FTrade->mAskTradeCancelList(numbers);
}

// ---------------------------------------------------------------------------
// History pages

void TEMUTradeFrame::mHistoryQuery(bool exec)
{
    if (!FTrade) return;
    TTradeAskRec& q = exec ? FTrade->ExecQuery : FTrade->FundsFlowQuery;
    TTradeTable& table = exec ? FTrade->cdsExec : FTrade->cdsFunds_flow;
    const qint64 now = FTrade->mNowMs();
    if (q.dt && now - q.dt < kQueryGapMs) {
        message(QStringLiteral("查询太频繁，请稍候再查询！"));
        return;
    }
    const int h = exec ? 0 : 1;
    QDate a = dtFrom[h]->date(), b = dtTo[h]->date();
    if (a > b) std::swap(a, b);
    q.iPage = 1;
    if (a == q.StartDate && b == q.EndDate && table.rowCount() > 0) {
        showHistory(exec, false);
        return;
    }
    (exec ? gridHExec : gridFlow)->setRowCount(0);
    q.iType = exec ? 3 : 4;
    q.StartDate = a;
    q.EndDate = b;
    q.st = yyyymmdd(a);
    q.et = yyyymmdd(b);
    // LastID 0 starts paging from the beginning. A nonzero value after an answer marks that more
    // rows can be fetched.
    q.LastID = 0;
    table.clear();
    // The stamp is kept nonzero because 0 means that no query was sent yet.
    q.dt = now ? now : 1;
    FTrade->mAskTradeQueryPage(q);
}

// Previous always pages within the cache. Next is throttled, then served from the cache when that
// page is held or the server has nothing more; only past the cached rows is the next page fetched.
// Say 20 rows make a page: 45 cached rows give held 3, and moving to page 4 with LastID nonzero
// requests it.
void TEMUTradeFrame::mHistoryPage(bool exec, int delta)
{
    if (!FTrade) return;
    TTradeAskRec& q = exec ? FTrade->ExecQuery : FTrade->FundsFlowQuery;
    const TTradeTable& table = exec ? FTrade->cdsExec : FTrade->cdsFunds_flow;
    if (delta < 0) {
        q.iPage = std::max(1, q.iPage - 1);
        showHistory(exec, false);
        return;
    }
    const qint64 now = FTrade->mNowMs();
    if (q.dt && now - q.dt < kQueryGapMs) {
        message(QStringLiteral("查询太频繁，请稍候再查询！"));
        return;
    }
    const int held = (table.rowCount() + kPageRows - 1) / kPageRows;
    ++q.iPage;
    if (q.iPage <= held || q.LastID == 0) {
        // When the server has no more rows the page is clamped to the last held one; with an empty
        // cache, held is 0 and max() keeps the page at 1.
        q.iPage = std::max(1, std::min(q.iPage, held));
        showHistory(exec, false);
        return;
    }
    q.dt = now ? now : 1;
    FTrade->mAskTradeQueryPage(q);
}

// Shows one cached page of a history grid and sets its paging buttons. emptyHint adds the no-data
// hint for an empty answer.
void TEMUTradeFrame::showHistory(bool exec, bool emptyHint)
{
    if (!FTrade) return;
    if (emptyHint) message(QStringLiteral("当前选择日期内没有数据！"));
    const TTradeAskRec& q = exec ? FTrade->ExecQuery : FTrade->FundsFlowQuery;
    const TTradeTable& table = exec ? FTrade->cdsExec : FTrade->cdsFunds_flow;
    const int h = exec ? 0 : 1;
    const int held = (table.rowCount() + kPageRows - 1) / kPageRows;
    const int page = std::max(1, q.iPage);
    btnPrev[h]->setEnabled(page >= 2);
    // Next stays enabled while the server may hold more (LastID nonzero) or while cached pages lie
    // beyond this one.
    btnNext[h]->setEnabled(!(q.LastID == 0 && (table.rowCount() == 0 || page >= held)));
    // Rows [from, to) of the cache. Say a page is 20 rows: page 2 of 45 rows covers 20 to 40, and
    // page 3 covers 40 to 45.
    const int from = (page - 1) * kPageRows, to = std::min(table.rowCount(), page * kPageRows);
    if (exec) fillExec(gridHExec, table, from, to, 3);
    else fillFlow(from, to);
}

// ---------------------------------------------------------------------------
// Drawing

void TEMUTradeFrame::message(const QString& text) { qxdlg::ShowHint(this, text); }

// Fills code with the short code, or with the full code when the commodity is unknown. The
// returned name is empty in that case.
QString TEMUTradeFrame::codeName(const QString& fullCode, QString* code) const
{
    const TCommodity* c = FDS ? FDS->mRegistry().mGetCommByCode(QStringView(fullCode)) : nullptr;
    *code = c ? c->mstrCode() : fullCode;
    return c ? c->mstrName() : QString();
}

namespace {
// Each cell becomes a new Cell, so sorting compares numbers as numbers. Columns listed in the
// grid's "right" property align right and all others centre.
void setRow(QTableWidget* g, int r, const QStringList& cells, const QColor& colour = QColor(0xC3, 0xC3, 0xC3))
{
    const QList<int> right = g->property("right").value<QList<int>>();
    for (int c = 0; c < cells.size(); ++c) {
        auto* it = new Cell(cells[c]);
        it->setTextAlignment(Qt::AlignVCenter | (right.contains(c) ? Qt::AlignRight : Qt::AlignHCenter));
        it->setForeground(colour);
        g->setItem(r, c, it);
    }
}
}  // namespace

void TEMUTradeFrame::drawAccount()
{
    // Six values in label order; slot 1 is a placeholder because that label keeps its fixed text.
    if (!FTrade) return;
    const double v[6] = {FTrade->TotalAssets, 0, FTrade->TotalEarnings, FTrade->TotalMarketValue, FTrade->FreezeAmount,
                         FTrade->AvailableAmount};
    for (int i = 0; i < 6; ++i)
        if (i != 1) lblAccount[i]->setText(QString::asprintf("%.2f", v[i]) + QStringLiteral("元"));
}

void TEMUTradeFrame::drawStock()
{
    if (!FTrade) return;
    const TTradeTable& t = FTrade->cdsStock;
    // CommodityList is rebuilt from the held codes, without duplicates. The quote timer adds the
    // buy and sell commodities on its next tick.
    FTrade->CommodityList.clear();
    // Sorting is switched off while setItem fills rows, so that filling cannot reorder rows
    // halfway through.
    gridStock->setSortingEnabled(false);
    gridStock->setRowCount(t.rowCount());
    for (int i = 0; i < t.rowCount(); ++i) {
        const QString full = t.value(i, QStringLiteral("StockCode"));
        if (!full.isEmpty() && !FTrade->CommodityList.contains(full)) FTrade->CommodityList.append(full);
        QString code;
        const QString name = codeName(full, &code);
        const QString costText = t.value(i, QStringLiteral("AverageCost"));
        const double cost = costText.isEmpty() ? 0 : costText.toDouble() / trading::kUnitsPerYuan;
        const double qty = t.value(i, QStringLiteral("TotalQty")).toDouble();
        QStringList cells{code, name, t.value(i, QStringLiteral("TotalQty")), t.value(i, QStringLiteral("AvailableQty")),
                          QString::number(cost, 'f', 3)};
        QColor colour(Qt::white);
        const TCommodity* c = FDS ? FDS->mRegistry().mGetCommByCode(QStringView(full)) : nullptr;
        if (c) {
            // The latest price is used, or the last close when there is none. For a cost of
            // 10.000, a price of 10.5 and 200 shares, the profit is 100.000 and the row turns red.
            // Unknown commodities get three empty cells and a white row.
            double price = c->msNew();
            if (price <= 0) price = c->msLastClose();
            const double profit = (price - cost) * qty;
            cells << QString::number(profit, 'f', 3) << QString::number(price, 'f', 3) << QString::number(price * qty, 'f', 3);
            colour = profit > 0 ? QColor(0xFF, 0x5C, 0x5C) : profit < 0 ? QColor(0x39, 0xE3, 0x65) : QColor(Qt::white);
        } else {
            cells << QString() << QString() << QString();
        }
        setRow(gridStock, i, cells, colour);
    }
}

// The grid is rebuilt from the engine's order table on every call. openOnly keeps rows with raw
// state "0", which is the cancel grid's contents.
void TEMUTradeFrame::fillOrders(QTableWidget* g, bool openOnly)
{
    const TTradeTable& t = FTrade->cdsOrder;
    g->setRowCount(0);
    for (int i = 0; i < t.rowCount(); ++i) {
        if (openOnly && t.value(i, QStringLiteral("OrderState")) != QStringLiteral("0")) continue;
        QString code;
        const QString name = codeName(t.value(i, QStringLiteral("StockCode")), &code);
        const int r = g->rowCount();
        g->insertRow(r);
        setRow(g, r, {t.value(i, QStringLiteral("OrderTime")), code, name, tradeTypeText(t.value(i, QStringLiteral("TradeType"))),
                      orderStateText(t.value(i, QStringLiteral("OrderState"))), money(t.value(i, QStringLiteral("OrderPrice")), 3),
                      t.value(i, QStringLiteral("OrderQty")), t.value(i, QStringLiteral("ExecQty")), t.value(i, QStringLiteral("SerialNum")),
                      money(t.value(i, QStringLiteral("ExecPrice")), 3), money(t.value(i, QStringLiteral("ExecAmount")), 3)});
    }
}

void TEMUTradeFrame::drawOrders()
{
    if (!FTrade) return;
    // All three order grids are redrawn from the same table; only the cancel grid drops filled and
    // cancelled orders.
    fillOrders(gridOrder, false);
    fillOrders(gridQOrder, false);
    fillOrders(gridCancel, true);
}

// Fills rows [from, to) of the table. decimals is 2 for today's executions and 3 for history
// pages.
void TEMUTradeFrame::fillExec(QTableWidget* g, const TTradeTable& t, int from, int to, int decimals)
{
    g->setRowCount(0);
    for (int i = from; i < to; ++i) {
        QString code;
        const QString name = codeName(t.value(i, QStringLiteral("StockCode")), &code);
        const int r = g->rowCount();
        g->insertRow(r);
        setRow(g, r, {t.value(i, QStringLiteral("ExecTime")), code, name, tradeTypeText(t.value(i, QStringLiteral("TradeType"))),
                      money(t.value(i, QStringLiteral("ExecPrice")), decimals), t.value(i, QStringLiteral("ExecQty")),
                      money(t.value(i, QStringLiteral("ExecAmount")), decimals), money(t.value(i, QStringLiteral("Commissoin")), decimals),
                      money(t.value(i, QStringLiteral("StapTax")), decimals), money(t.value(i, QStringLiteral("Fare")), decimals),
                      t.value(i, QStringLiteral("SerialNum")), t.value(i, QStringLiteral("OrderNum"))});
    }
}

void TEMUTradeFrame::drawExecToday()
{
    if (!FTrade) return;
    fillExec(gridExec, FTrade->cdsExecToday, 0, FTrade->cdsExecToday.rowCount(), 2);
    fillExec(gridQExec, FTrade->cdsExecToday, 0, FTrade->cdsExecToday.rowCount(), 2);
}

// Fills rows [from, to) of the cached funds flow, showing amounts with three decimals.
void TEMUTradeFrame::fillFlow(int from, int to)
{
    const TTradeTable& t = FTrade->cdsFunds_flow;
    gridFlow->setRowCount(0);
    for (int i = from; i < to; ++i) {
        QString code;
        const QString name = codeName(t.value(i, QStringLiteral("StockCode")), &code);
        const int r = gridFlow->rowCount();
        gridFlow->insertRow(r);
        setRow(gridFlow, r, {t.value(i, QStringLiteral("TradeTime")), code, name, tradeTypeText(t.value(i, QStringLiteral("TradeType"))),
                             t.value(i, QStringLiteral("ExecNum")), money(t.value(i, QStringLiteral("LastBalance")), 3),
                             money(t.value(i, QStringLiteral("TotalAmount")), 3), money(t.value(i, QStringLiteral("CurrentBalance")), 3),
                             money(t.value(i, QStringLiteral("ExecAmount")), 3), t.value(i, QStringLiteral("ExecQty")),
                             money(t.value(i, QStringLiteral("Fare")), 3), t.value(i, QStringLiteral("Remark"))});
    }
}

// ---------------------------------------------------------------------------
// Engine notifications

void TEMUTradeFrame::onTradeLogin(int, qint64) {}

// While hidden, only the overlay is updated: result 0 (opened) or 99 (already open) hides it. When
// visible a hint is shown too, and 54 also turns on the clearing overlay.
void TEMUTradeFrame::onTradeJoin(int result)
{
    if (!isVisible()) {
        if (result == 0 || result == 99) pnlJoin->hide();
        return;
    }
    if (result == 99) message(QStringLiteral("已开户"));
    else if (result == 0) message(QStringLiteral("开户成功"));
    else if (result == 54) message(QStringLiteral("开户失败，系统清算中..."));
    else message(QStringLiteral("开户失败,错误代码：") + QString::number(result));
    if (result == 0 || result == 99) pnlJoin->hide();
    if (result == 54) Clearing(true);
}

void TEMUTradeFrame::onTradeSubmit(int result, quint64 tradeNo)
{
    // Clearing is marked even while hidden, so the overlay is in place when the frame is next
    // shown.
    if (result == 54) Clearing(true);
    if (!isVisible()) return;
    switch (result) {
    // On success the buy quantity is reset and every view is refreshed.
    case 0:
        message(QStringLiteral("委托下单成功,委托编号:") + QString::number(tradeNo));
        edtBuyQty->setText(QStringLiteral("0"));
        mRefresh();
        break;
    case 51: message(QStringLiteral("可用资金不足(买)")); break;
    case 52: message(QStringLiteral("可卖数量不足(卖)")); break;
    case 54: message(QStringLiteral("委托下单失败,系统清算中...")); break;
    case 98: message(QStringLiteral("价格大于涨停或小于跌停，委托下单失败！")); break;
    default: message(QStringLiteral("委托下单失败,错误代码：") + QString::number(result)); break;
    }
}

void TEMUTradeFrame::onTradeCancel(int result, int count, int okCount)
{
    if (result == 54) Clearing(true);
    if (!isVisible()) return;
    // A single cancel that succeeds refreshes after Timer1's delay. A batch that fully succeeds
    // refreshes at once. A partial batch reports the counts, so 3 sent with 2 done shows 2 done
    // and 1 failed, followed by the reason from result.
    if (count <= 1) {
        if (result == 0) {
            message(QStringLiteral("撤单成功"));
            Timer1.start();
        } else if (result == 53) {
            message(QStringLiteral("撤单失败,该合同号已经成交或者不存在"));
        } else if (result == 54) {
            message(QStringLiteral("撒单失败,系统清算中..."));
        } else {
            message(QStringLiteral("撒单失败,错误代码：") + QString::number(result));
        }
        return;
    }
    if (okCount == count) {
        message(QStringLiteral("撤单成功"));
        mRefresh();
        return;
    }
    QString text = QStringLiteral("撒单操作,成功:%1,失败：%2").arg(okCount).arg(count - okCount);
    if (result == 53) text += QStringLiteral(" 合同号已经成交或者不存在");
    else if (result == 54) text += QStringLiteral(" 系统清算中...");
    else text += QStringLiteral(" 错误代码：") + QString::number(result);
    message(text);
}

void TEMUTradeFrame::onTradeQuery(int kind, int result, bool today, bool showErr)
{
    if (!FTrade) return;
    // Every answer resyncs the clearing overlay with the engine, whatever its kind or result.
    Clearing(FTrade->IsClear);
    if (result == 0) {
        switch (kind) {
        case 0:
            drawAccount();
            if (FTrade->IsJoin) pnlJoin->hide();
            for (bool buy : {true, false}) {
                QLabel* last = buy ? lblBuyNew : lblSellNew;
                TCommodity* c = buy ? BuyComm : SellComm;
                // The first live price fills the defaults.
                if (c && last->text().toDouble() == 0 && c->msNew() > 0) {
                    codeChanged(buy, false);
                } else {
                    updateNewPrice(buy);
                }
            }
            break;
        case 1: drawStock(); break;
        case 2: drawOrders(); break;
        case 3:
            if (today) drawExecToday();
            else showHistory(true, FTrade->ExecQuery.IsEmpty && isVisible());
            break;
        case 4: showHistory(false, FTrade->FundsFlowQuery.IsEmpty && isVisible()); break;
        default: break;
        }
        return;
    }
    // Failed answers stay silent unless the request asked for errors and the frame is visible.
    if (!showErr || !isVisible()) return;
    if (result == 54) message(QStringLiteral("系统清算中, 请稍后操作"));
    else message(QStringLiteral("查询失败,错误代码：") + QString::number(result));
}

// ---------------------------------------------------------------------------
// Settings (with the user's other settings in custom.xml)

void TEMUTradeFrame::loadSettings()
{
    // Settings come from the data service's documents. Without one, the combos keep their current
    // indices.
    if (!FDS) return;
    const TTradeSettings s = FDS->mDocs().mReadTradeSettings();
    FLoadingSettings = true;
    cbSetting[0]->setCurrentIndex(s.miBuyPrice);
    cbSetting[1]->setCurrentIndex(s.miSellPrice);
    cbSetting[2]->setCurrentIndex(s.miBuyQty);
    cbSetting[3]->setCurrentIndex(s.miSellQty);
    FLoadingSettings = false;
}

void TEMUTradeFrame::saveSettings()
{
    // Writes all four indices together and saves the custom settings file. Calls made while
    // loadSettings fills the combos are ignored.
    if (!FDS || FLoadingSettings) return;
    TTradeSettings s;
    s.miBuyPrice = cbSetting[0]->currentIndex();
    s.miSellPrice = cbSetting[1]->currentIndex();
    s.miBuyQty = cbSetting[2]->currentIndex();
    s.miSellQty = cbSetting[3]->currentIndex();
    FDS->mDocs().mWriteTradeSettings(s);
    FDS->mDocs().mSaveCustomXML();
}
