// Web dialogs: a frameless window with a caption bar that drags it, Esc
// and the close button close it, the page's new windows load in place.
// The main window's mouse hook is off while one is open.
#pragma once

#include <QColor>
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

    // The caption bar's buttons (the close button is the last).
    QToolButton* mCaptionButton(const QString& AText, const QString& ATip);
    QColor FBorderColor;

private:
    QWidget* FCaptionBar = nullptr;
    QLabel* FCaption = nullptr;
    QToolButton* FClose = nullptr;
    TWebView* FWeb = nullptr;
};

// The reading windows of news items and notice details: 900 x 530, a
// caption bar that drags the window, maximise/restore and close buttons, the
// border in 0x5C5443 (BGR) and a black page. Downloads go to the user's
// Downloads folder under a sanitised name (the browser runtime's rule).
class TInfoBaseForm : public TWebInfoForm {
    Q_OBJECT
public:
    TInfoBaseForm(QWidget* AOwner, const QString& ACaption);
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 530;
    QToolButton* mMaximiseButton() const { return FMax; }
    void mToggleMaximised();

protected:
    void changeEvent(QEvent* e) override;

private:
    QToolButton* FMax = nullptr;
};

// The single news window of the information strip: the same design.
class TNewInfoForm : public TInfoBaseForm {
    Q_OBJECT
public:
    using TInfoBaseForm::TInfoBaseForm;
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
