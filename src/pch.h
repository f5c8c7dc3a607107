// Precompiled header: only the few Qt headers nearly every file uses.
#pragma once
#ifdef __cplusplus
#include <QByteArray>
#include <QString>
#include <QList>
#include <QHash>
#include <cstdint>
#include <cstring>
#include <vector>
#endif
