// The information strip under the intraday, K-line and watch-list pages:
// news, research reports and notices of the shown security (fetched from
// the feed addresses, one list per tab), and the tabs that host other
// panels (the forum here; plates, paper trading and fund flow when the
// program gives them, see FOnMakePanel).
#pragma once

#include "shell/frames/QxBaseFrame.h"
#include "web/logic/NewsRules.h"

#include <QPointer>
#include <QRect>

#include <array>
#include <functional>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class TStockBarFrame;
class TWebInfoForm;

class TMarketInfoFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TMarketInfoFrame(QWidget* AOwner = nullptr);
    ~TMarketInfoFrame() override;

    static constexpr int kTabHeight = 24;
    static constexpr int kRowHeight = 22;
    static constexpr int kTransferTimeoutMs = 10000;

    void mInitDefaults() override;
    // Shows another security: the current tab again, fetched anew.
    void mAssignCommodity(TCommodity* Value) override;
    void SetCommodity(TCommodity* Value) { mAssignCommodity(Value); }
    void mChooseTab(int ATab, bool AForce = false);
    void mDispFundInfo(TCommodity* ACommodity) override;
    void mDispStkPlank(TCommodity* comm) override;
    void mDispStkPlankList(TCommodity* StockComm) override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void mMouseWheel(int WheelDelta) override;
    void mUnSelect() override;
    // A row was clicked: its reading link in the news window.
    void mNewsClick(int ARow);

    // The panel of a hosting tab (2 plates, 5 paper trading, 6 fund flow);
    // nullptr when the program has none (the tab then says so). Without it
    // the program's services make them (TShellServices::mMakeInfoPanel).
    std::function<TQxBaseFrame*(int ATab, QWidget* AParent)> FOnMakePanel;
    // Opens a reading link (the program's news window by default).
    std::function<void(const QString& url)> FOnRead;

    news::TMarketInfoTab meTab = news::mitInfo;
    std::array<bool, news::kMarketInfoTabs> mbInfoLoadeds{};
    std::array<QList<news::TNewsTitle>, news::kMarketInfoTabs> mNewsTitles;
    int miSelected = -1;

    // What the strip shows now.
    QString mCentreText() const;
    bool mListVisible() const { return FListVisible; }
    int mRowCount() const;
    QString mRowLink(int row) const;
    QRect mRowRect(int row) const;
    QRect mTabRect(int tab) const;
    TStockBarFrame* mStockBarFrame() const { return FStockBar; }
    TQxBaseFrame* mPanel(int tab) const { return FPanels[size_t(tab)]; }

signals:
    // A fetch ended (shown or dropped).
    void fetched(int tab, bool shown);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fetch(int tab);
    void onReply(QNetworkReply* r, const QString& code, int tab);
    void showCentre(const QString& text);
    void hidePanels();
    void placePanels();
    news::TFeedSecurity feedSecurity() const;

    QNetworkAccessManager* FNet = nullptr;
    QPointer<QNetworkReply> FPending;
    TStockBarFrame* FStockBar = nullptr;
    std::array<TQxBaseFrame*, news::kMarketInfoTabs> FPanels{};
    QString FCentre;
    bool FListVisible = false;
    QString FCode;                     // the security whose lists are held
    QPointer<TWebInfoForm> FNewsForm;
};
