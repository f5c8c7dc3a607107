// Names and small helpers shared by the source files of the K-line view
// (KLineGraphicsFrame.cpp and KLineFrame*.cpp); not for other users.
#pragma once

#include "model/KLinePeriod.h"
#include "charts/kline/ExRights.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>

namespace kframe {

constexpr int kLabelHeight = 16;                       // crosshair labels
inline const QString kCandles = QStringLiteral("KLINE");  // the candle drawer of the main pane
inline const QString kRestore = QStringLiteral("恢复默认");

inline QString cqCaption(TCQType t)
{
    switch (t) {
    case ctFront: return QStringLiteral("前复权");
    case ctBack: return QStringLiteral("后复权");
    default: return QStringLiteral("不复权");
    }
}

inline void setLabelColour(QLabel* l, const QColor& fg)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, fg);
    l->setPalette(pal);
}

// Period code of a period label's caption; -1 for the others.
inline int periodOfCaption(const QString& c)
{
    for (int code = 0; code <= kline::kPeriodMonth; ++code)
        if (kline::isValidPeriod(code) && kline::periodCaption(code) == c) return code;
    return -1;
}

}  // namespace kframe
