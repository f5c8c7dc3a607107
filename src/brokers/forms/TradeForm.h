// The trading-program dialogs: "交易" (the user's programs with "设为默认",
// "删除" and "运行", and the brokers' catalogue to install more from), and
// "用户自定义" (a program of the user's own, added by hand). Both work on the
// process-wide TTradeManager; every change is saved at once.
#pragma once

#include "brokers/logic/TradeManager.h"
#include "shell/dialogs/QxDialogs.h"

#include <QList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QGridLayout;

// Starts a program of the user's list; "交易软件未能正常启动！" when it
// cannot be started.
void RunTradeProgram(QWidget* AOwner, const TTradeManager& AManager, const TTradeSoftware& ASoftware);

class TCustomTradeForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    explicit TCustomTradeForm(QWidget* AOwner);

    QString mstrFile() const;
    QString mstrName() const;

    QLineEdit* edtPath = nullptr;
    QLineEdit* edtName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void browse();
    void confirm();
};

class TTradeForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TTradeForm(QWidget* AOwner, TTradeManager& AManager);

    // A catalogue program chosen from its broker's "+" menu: "您已经下载了该
    // 交易软件。" when the user has it, otherwise downloaded and, once
    // installed, added to the user's programs.
    void mChooseProgram(const TTradeSoftware& ASoftware);
    // The row buttons.
    void mSetDefault(int ARow);
    void mDelete(int ARow);
    void mRun(int ARow);
    // The add button: the "用户自定义" dialog, then a hand-added program.
    void mAddCustom();
    void mSelectCatalog(int AIndex);
    int mCatalogIndex() const { return FCatalogIndex; }

    // Downloads and installs a catalogue program; true when installed. By
    // default the modal download dialog.
    std::function<bool(const TTradeSoftware&)> FOnDownload;

    // One row per program of the user, in order.
    QList<QWidget*> mRows() const { return FRows; }

    QLabel* lblNote = nullptr;
    QLabel* lblNoProgram = nullptr;
    QLabel* lblExplain = nullptr;
    QPushButton* btnAdd = nullptr;
    QList<QLabel*> lblCatalogs;

signals:
    // The user's list or its default changed (the main window's menu follows).
    void tradeListChanged();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fillRows();
    void fillBrokers();
    QWidget* makeRow(int ARow, const TTradeSoftware& ASoftware);
    void changed();

    TTradeManager& FManager;
    int FCatalogIndex = 0;
    QWidget* FRowBox = nullptr;
    QVBoxLayout* FRowLayout = nullptr;
    QScrollArea* FRowScroll = nullptr;
    QWidget* FBrokerBox = nullptr;
    QGridLayout* FBrokerLayout = nullptr;
    QList<QWidget*> FRows;
};
