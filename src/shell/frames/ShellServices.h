// The services the pages, panels and shared forms of the terminal use: the
// data service, the main window's navigation and input routing, the keyboard
// wizard's index, the indicator engine, the trading-program manager and
// the security picker. The program
// fills one set at its composition root (shell/pages) and installs it for
// the life of the main window; every reader asks TShellServices::Get().
// Tests install a set of their own the same way.
#pragma once

#include <functional>

class QSize;
class QString;
class QWidget;
class TCommandManager;
class TCommodity;
class TDataService;
class TQxBaseFrame;
class TTradeManager;
class TZBInterface;
struct TGotoRequest;

struct TShellServices {
    TDataService* mDataService = nullptr;
    // Carries out the navigations pages ask for (the main window's mGoTo).
    std::function<void(const TGotoRequest&)> mNavigate;
    // True while the main window routes pointer and key input to the
    // current page (mMouseMove and friends, mFormKeyDown): frames made then
    // leave their own widgets' events alone, so nothing is handled twice.
    bool mbInputRouted = false;
    // Switch the main window's key and mouse routing; modal forms switch
    // them off while they are open.
    std::function<void(bool AActive)> mKeyHook;
    std::function<void(bool AActive)> mMouseHook;
    // The keyboard wizard's index (the security picker matches in it; without
    // one the picker builds its own from the data service's registry).
    TCommandManager* mCommandManager = nullptr;
    // The indicator engine of the K-line views (without one each view loads
    // "Formula/indicator.xml" beside the program).
    TZBInterface* mIndEngine = nullptr;
    // The brokers' trading programs: the catalogue and the user's list
    // (made at start-up; nullptr when the program has none).
    TTradeManager* mTradeManager = nullptr;
    // Picks a security (modal; nullptr when cancelled): the charts' overlays.
    std::function<TCommodity*(QWidget* AOwner, const QString& ACaption)> mPickSecurity;
    // What a ticker link opens (without it the ticker's own window).
    std::function<void(const QString& AURL)> mOpenLink;
    // Sets up the page a navigation lands on, for the page kinds the main
    // window does not know itself (lists, watch lists, web pages...); true
    // when it did.
    std::function<bool(TQxBaseFrame* APage, const TGotoRequest& ARequest, TCommodity* AComm)> mPageSetup;
    // A modal web dialog showing an address (size: invalid for the default).
    std::function<void(QWidget* AOwner, const QString& ACaption, const QString& AUrl, QSize ASize)> mShowWebDialog;
    // A modal reading window (news items, notice details) showing an address.
    std::function<void(QWidget* AOwner, const QString& ACaption, const QString& AUrl)> mShowReadingWindow;
    // The third-party login page: true with the account it gave.
    std::function<bool(QWidget* AOwner, QString& AUser, QString& ACredential)> mThirdPartyLogin;
    // The panel of a hosting tab of the information strip (plates, paper
    // trading, fund flow, by the strip's tab number), made hidden inside
    // AParent; nullptr when the program has none for that tab.
    std::function<TQxBaseFrame*(int ATab, QWidget* AParent)> mMakeInfoPanel;

    // The installed set (an empty one when none is installed).
    static const TShellServices& Get();
};

// Installs a set of services for its lifetime; the set installed before
// comes back when it ends.
class TShellServicesScope {
public:
    explicit TShellServicesScope(TShellServices AServices);
    ~TShellServicesScope();
    TShellServicesScope(const TShellServicesScope&) = delete;
    TShellServicesScope& operator=(const TShellServicesScope&) = delete;

private:
    TShellServices FPrevious;
};
