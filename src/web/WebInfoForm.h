// Web dialogs: a frameless window with a caption bar that drags it, Esc
// and the close button close it, the page's new windows load in place.
// The main window's mouse hook is off while one is open.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <utility>

class QLabel;
class QToolButton;
class TWebView;

class TWebInfoForm : public QDialog {
    Q_OBJECT
public:
    TWebInfoForm(QWidget* AOwner, const QString& ACaption);
    ~TWebInfoForm() override;
    void mSetURL(const QString& strURL);
    TWebView* mWeb() const { return FWeb; }
    QString mCaption() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QWidget* FCaptionBar = nullptr;
    QLabel* FCaption = nullptr;
    QToolButton* FClose = nullptr;
    TWebView* FWeb = nullptr;
};

// "QQ登录": the third-party login page of the configured address; when a
// page of that address reports success, the dialog closes with OK and the
// user name and credential it gave.
class TQQLoginForm : public TWebInfoForm {
    Q_OBJECT
public:
    TQQLoginForm(QWidget* AOwner, const QString& loginUrl);
    const QString& mUserName() const { return FUser; }
    const QString& mCredential() const { return FCredential; }

private:
    void check();
    QString FLoginUrl;
    QString FUser, FCredential;
};
