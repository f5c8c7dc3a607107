// The news ticker at the bottom of the main window: the entries of
// "Info/rollinfo.txt" move right to left, one label per entry, and a click on
// an entry with a link opens it in the window "滚动资讯".
//
// API
//   ParseRollInfo(bytes)         entries: every line ended by a line feed,
//                                UTF-8, a leading UTF-8 byte-order mark
//                                skipped when present
//   SplitRollEntry(line)         identifier before the first tab, text after
//   RollLink(rollURL, id)        rollURL + id + ".xml" (id percent-encoded)
//   TPMDPanel                    mDispRoll() after start-up and after every
//                                download (the data service's notification),
//                                mLoadRoll(path), PMDTimerTimer() (one 30 ms
//                                step), linkClicked(url)
//   A click opens TShellServices::mOpenLink (the program's reading window);
//   without one a top-most "滚动资讯" window showing the address.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

struct TRollEntry {
    QString strID;     // empty when the line has no tab: no link
    QString strText;   // the caption, tabs shown as two blanks
};

QStringList ParseRollInfo(const QByteArray& ABytes);
TRollEntry SplitRollEntry(const QString& ALine);
QString RollLink(const QString& ARollURL, const QString& AID);

// One entry of the ticker.
class TPMDLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPMDLabel(QWidget* parent);
    QString mstrLink;
signals:
    void hovered(bool AIn);
    void clicked(TPMDLabel* ALabel);

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // The ticker moves its labels a pixel every tick: the text is laid out
    // once into a picture and copied afterwards.
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap FDrawn;
    QString FDrawnText;
    QColor FDrawnColor;
    QFont FDrawnFont;
};

class TPMDPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 30;
    static constexpr int kInitialLabels = 10;
    static constexpr int kInitialSpacing = 100;

    explicit TPMDPanel(QWidget* parent = nullptr);
    ~TPMDPanel() override;

    static QString RollFilePath();   // "Info/rollinfo.txt" of the program folder

    // Reads the ticker file again; an empty or unreadable file, or one
    // without a line feed, leaves the ticker as it is (false).
    bool mDispRoll();
    bool mLoadRoll(const QString& APath);
    // New entries; they replace the labels once the old ones have left.
    void mSetEntries(const QStringList& AEntries);
    // The address entries link to (default: the configuration's "Roll").
    void mSetRollURL(const QString& AURL) { FRollURL = AURL; FRollURLSet = true; }
    QString mRollURL() const;

    // One step of the ticker (PMDTimer calls it every 30 ms).
    void PMDTimerTimer();
    // Opens an entry's link as a click does.
    void mOpenLink(const QString& AURL);

    QTimer PMDTimer;
    QList<TPMDLabel*> mPMDLabels;
    QStringList mPMDStrs;
    int miPMDCount = 0;        // labels in use
    int miPMDNewCnt = 0;       // entries waiting to replace them
    int miPMDInterval = kInitialSpacing;

signals:
    void linkClicked(const QString& AURL);

protected:
    // The ticker moves while it is showing.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void applyNewEntries();
    void ensureLabels(int ACount);

    QString FRollURL;
    bool FRollURLSet = false;
};
