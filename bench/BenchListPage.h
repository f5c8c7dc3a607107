// What the list-page benchmarks share: the application object (offscreen
// unless a platform is set) and the usual stock columns (row number, name,
// code and the quote fields).
#pragma once

#include "model/FieldDefs.h"

#include <QApplication>
#include <QList>

#include <initializer_list>

namespace benchlists {

inline QApplication& app(const char* AName)
{
    static int argc = 1;
    static char name[64];
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qstrncpy(name, AName, sizeof name);
    static QApplication instance(argc, argv);
    return instance;
}

inline QList<TField> stockColumns(std::initializer_list<TFieldID> AIds)
{
    QList<TField> cols;
    for (TFieldID id : AIds) {
        TField f;
        f.meID = id;
        f.mstrName = QStringLiteral("列%1").arg(int(id));
        f.mstrFontName = QStringLiteral("宋体");
        f.miFontSize = 12;
        f.miWidth = id == fidName ? 80 : 70;
        f.mbyNetField = uint8_t(id);
        cols.append(f);
    }
    return cols;
}

}  // namespace benchlists
