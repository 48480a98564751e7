#pragma once
// The records a save names, read one by one for a view that follows the store
// in place (StoreChangeBatch hands it what a burst of saves changed):
//
//   auto keywords = readNamed<Keyword>(context, changes.ids(RecordType::Keyword));
//   if (!keywords.ok()) { runner.report(keywords.error()); return; }   // nothing taken over
//   for (const auto &[id, keyword] : *keywords) ...                     // none: the record is gone
//
// Every record is read before the view takes any of them over, so a read that
// fails leaves the view with what it showed. A view that stands apart from
// the main window (whose banner shows what the runner is told) says so itself
// with readFailedMessage() until a read works again.
#include "Vemra/Store/ModelContext.h"

#include <QCoreApplication>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

namespace Vemra {

template <class R>
using NamedRecords = std::vector<std::pair<PersistentID, std::optional<R>>>;

template <class R>
StoreResult<NamedRecords<R>> readNamed(const ModelContext &context, const QSet<PersistentID> &ids) {
    NamedRecords<R> records;
    records.reserve(std::size_t(ids.size()));
    for (PersistentID id : ids) {
        auto record = context.fetch<R>(id);
        if (!record.ok())
            return record.error();
        records.emplace_back(id, std::move(*record));
    }
    return records;
}

// What a view says while its reads fail: it shows what it read last.
inline QString readFailedMessage() {
    return QCoreApplication::translate("NamedReads", "Vemra could not read its data. What you see may be out of date.");
}

} // namespace Vemra
