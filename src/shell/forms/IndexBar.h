// The index bar: the first three prime indexes (沪, 深, 创) with last price,
// change, change percent and turnover, in the rise/fall colours; clicking a
// group asks for that index's intraday page.
//
// API
//   IndexBarTexts(comm)    the four texts and the colour of one index
//   TIndexBar              mDispPrimIndex() on every prime-index answer (the
//                          data service's notification), mGroupCount(),
//                          mGroupCode(i), mGroupTexts(i), mGroupRect(i),
//                          setTrailingWidget(w) (a widget at the right end,
//                          e.g. the short-term wizard labels)
//   signal indexClicked(fullCode)   the main window opens its intraday page
#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class TCommodity;

struct TIndexBarTexts {
    QString strName;      // "沪", "深", "创"
    QString strPrice;     // "%.2f"
    QString strChange;    // "%.2f"
    QString strPercent;   // "%.2f%", "-" with no previous close
    QString strAmount;    // turnover in 1e8 with one decimal and "亿"
    QColor color;         // up RGB(255,85,85), down RGB(56,227,100), else white
    bool bValid = false;  // the index is known
};

TIndexBarTexts IndexBarTexts(const TCommodity& AComm);

class TIndexBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGroups = 3;

    explicit TIndexBar(QWidget* parent = nullptr);

    // Reads the prime indexes of the data service again and repaints.
    void mDispPrimIndex();
    int mGroupCount() const { return kGroups; }
    QString mGroupCode(int i) const;
    const TIndexBarTexts& mGroupTexts(int i) const { return FTexts[i]; }
    // Area of group i and the x of its four values (10, 36, 55, 75 % of it).
    QRect mGroupRect(int i) const;
    QList<int> mValueX(int i) const;
    void setTrailingWidget(QWidget* w);

signals:
    void indexClicked(const QString& AFullCode);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int groupsWidth() const;

    TIndexBarTexts FTexts[kGroups];
    QString FCodes[kGroups];
    QWidget* FTrailing = nullptr;
};
