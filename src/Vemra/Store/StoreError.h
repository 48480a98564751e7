#pragma once
#include <QString>

namespace Vemra {

// A failure of the store: a readable description and, where SQLite produced it,
// SQLite's (extended) result code.
struct StoreError {
    QString message;
    int sqliteCode = 0;

    QString localizedDescription() const { return message; }
    bool isError() const { return !message.isEmpty(); }
};

} // namespace Vemra
