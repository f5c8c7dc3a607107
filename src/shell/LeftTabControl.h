// The vertical tab strip left of the page area: intraday / K-line / profile /
// trade details for the pages of one security, watch list / screener for
// those two pages, hidden for all others.
//
// API
//   LeftTabFor(type, isStock)   strip kind, labels and selected label
//   TLeftTabControl             mSetTab(type, comm); a click on a label comes
//                               out as clicked(n)
#pragma once

#include "shell/frames/ShellTypes.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class TCommodity;

enum TLTabType : uint8_t { ltNormal, ltList, ltComm, ltZXG };

struct TLeftTabState {
    TLTabType meType = ltNormal;
    QStringList mLabels;
    int miSelected = -1;
};
TLeftTabState LeftTabFor(TChildType t, bool isStock);

class TLeftTabControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabels = 8;

    explicit TLeftTabControl(QWidget* parent = nullptr);

    void mSetTab(TChildType t, const TCommodity* comm);
    TLTabType TabType() const { return FType; }
    int SelectIndex() const { return FSelected; }
    QString mLabelText(int i) const;

signals:
    void clicked(int n);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void paintSelection();

    TLTabType FType = ltNormal;
    int FSelected = -1;
    QStringList FTexts;
    QList<QLabel*> FLabels;
    QList<QWidget*> FFills;
};
