// The simulated trading panel: the account, buying, selling, cancelling,
// the queries of the day and of history, the trading settings and the
// overlays for no login, clearing and no account. Everything goes through
// the process-wide engine TMockTrade, whose signals every live panel hears.
#pragma once

#include <QDate>
#include <QTimer>
#include <QWidget>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TCommodity;
class TDataService;
class TMockTrade;
struct TTradeAskRec;
struct TTradeTable;

class TEMUTradeFrame : public QWidget {
    Q_OBJECT
public:
    TEMUTradeFrame(TMockTrade* trade, TDataService* ds, QWidget* parent = nullptr);

    enum Page { pgAccount, pgBuy, pgSell, pgCancel, pgQuery, pgSettings, pgHelp, pgCount };
    enum SubTab { stStock, stOrder, stExec };
    enum Query { qOrder, qExec, qHistoryExec, qFundsFlow };

    // Shown for a security (may be null): fills the code boxes, redraws.
    void Init(TCommodity* AComm);
    void mStopData();
    void Logout();
    void Clearing(bool Value);

    void mSelectPage(int page);
    void mSelectSubTab(int tab);
    void mSelectQuery(int query);
    int mPage() const { return FPage; }

    // The buttons' actions.
    void mBuy();
    void mSell();
    void mRefresh();
    // Cancel buttons: 0 the selected row, 1 all, 2 buys, 3 sells.
    void mCancel(int which);
    void mHistoryQuery(bool exec);
    void mHistoryPage(bool exec, int delta);

    // Asks the main window to show a security (the code boxes' navigation).
    std::function<void(TCommodity*)> mOnShowSecurity;
    // Asks to confirm an order (the text lists code, name, price and
    // quantity); empty: the dialog "委托确认".
    std::function<bool(const QString& text)> mOnConfirm;
    // The overlay's "登录" (false) and "注册" (true).
    std::function<void(bool registerLink)> mOnLoginLink;

    // Controls (tests reach them).
    QLabel* lblAccount[6] = {};
    QLineEdit *edtBuyCode = nullptr, *edtBuyPrice = nullptr, *edtBuyQty = nullptr;
    QLineEdit *edtSellCode = nullptr, *edtSellPrice = nullptr, *edtSellQty = nullptr;
    QLabel *lblBuyName = nullptr, *lblBuyNew = nullptr, *lblCanBuy = nullptr;
    QLabel *lblSellName = nullptr, *lblSellNew = nullptr, *lblCanSell = nullptr;
    QPushButton *btnBuy = nullptr, *btnSell = nullptr;
    QTableWidget *gridStock = nullptr, *gridOrder = nullptr, *gridExec = nullptr, *gridCancel = nullptr;
    QTableWidget *gridQOrder = nullptr, *gridQExec = nullptr, *gridHExec = nullptr, *gridFlow = nullptr;
    QPushButton *btnPrev[2] = {}, *btnNext[2] = {};
    QDateEdit *dtFrom[2] = {}, *dtTo[2] = {};
    QComboBox* cbSetting[4] = {};   // buy price, sell price, buy quantity, sell quantity
    QWidget *pnlNoLogin = nullptr, *pnlClear = nullptr, *pnlJoin = nullptr;
    TCommodity* BuyComm = nullptr;
    TCommodity* SellComm = nullptr;
    QTimer mAskTimer;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* makeAccountPage();
    QWidget* makeOrderPage(bool buy);
    QWidget* makeCancelPage();
    QWidget* makeQueryPage();
    QWidget* makeSettingsPage();
    QWidget* makeOverlay(const QString& text, const QStringList& buttons, const QList<std::function<void()>>& actions);
    QTableWidget* makeGrid(const QStringList& heads, const QList<int>& widths, const QList<int>& rightCols,
                           std::function<void()> refill);

    void codeChanged(bool buy, bool byUser);
    void priceLeft(bool buy);
    void showPriceMenu(bool buy);
    void showQtyMenu(bool buy);
    void updateNewPrice(bool buy);
    int64_t canSellOf(TCommodity* c) const;

    void drawAccount();
    void drawStock();
    void drawOrders();
    void drawExecToday();
    void showHistory(bool exec, bool emptyHint);
    void fillOrders(QTableWidget* g, bool openOnly);
    void fillExec(QTableWidget* g, const TTradeTable& t, int from, int to, int decimals);
    void fillFlow(int from, int to);
    QString codeName(const QString& fullCode, QString* code) const;
    void message(const QString& text);
    bool confirmOrder(const QString& text);

    void onTradeLogin(int result, qint64 sid);
    void onTradeJoin(int result);
    void onTradeSubmit(int result, quint64 tradeNo);
    void onTradeCancel(int result, int count, int okCount);
    void onTradeQuery(int kind, int result, bool today, bool showErr);
    void loadSettings();
    void saveSettings();

    TMockTrade* FTrade;
    TDataService* FDS;
    TCommodity* FCurComm = nullptr;
    bool FInited = false;
    bool FtmpB = false;
    bool FLoadingSettings = false;
    bool IsClear = false;
    int FPage = pgAccount;
    int FSubTab = stStock;
    int FQuery = qOrder;
    QList<QLabel*> FNav, FSub;
    QStackedWidget* FPages = nullptr;
    QStackedWidget* FSubGrids = nullptr;
    QWidget* FSubStrip = nullptr;
    QStackedWidget* FQueryPages = nullptr;
    QMenu* FQueryMenu = nullptr;
    QTimer Timer1;
};
