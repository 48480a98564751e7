#pragma once
// What one save changed, as far as the store can name it: for views that
// update what they show in place instead of reading everything again.
//
// Each row inserted, updated or deleted one by one is named by its id and by
// its owner: the keyword of a snapshot or an event, the app of a keyword, a
// suggestion, a competitor or a listing (0 for records without one). Rows that
// go with a deleted keyword are named by that keyword as their owner; rows
// that go with a deleted app by the app where they belong to it directly.
// What the store cannot name (the snapshots and events of a deleted app's
// keywords, "delete all data", changes by a cut-off) leaves its type not
// named: a view reads that type again as a whole.
//
//   connect(&context, &ModelContext::didSaveChanges, this, [this](const StoreChanges &changes) {
//       if (!changes.isNamed(RecordType::RankSnapshot)) { reloadAll(); return; }
//       for (PersistentID keyword : changes.owners(RecordType::RankSnapshot)) reloadRow(keyword);
//   });
#include "Vemra/Store/RecordTypes.h"

#include <QMetaType>
#include <QSet>

#include <array>

namespace Vemra {

class StoreChanges {
public:
    // Every type written, deleted or cascaded (what didSave reports).
    RecordTypes types() const { return m_types; }
    bool touches(RecordTypes types) const { return bool(m_types & types); }
    bool isEmpty() const { return !m_types; }
    // Whether every changed row of `type` is named by its id or its owner.
    bool isNamed(RecordType type) const { return !m_unnamed.testFlag(type); }
    // The ids of the rows of `type` that were inserted, updated or deleted one by one.
    const QSet<PersistentID> &ids(RecordType type) const { return m_ids[slot(type)]; }
    // The owners of the changed rows of `type` (see above); 0 is never listed.
    const QSet<PersistentID> &owners(RecordType type) const { return m_owners[slot(type)]; }

    // A row written or deleted one by one.
    void add(RecordType type, PersistentID id, PersistentID owner = 0);
    // Rows of these types that changed with `owner` (a cascade), not by id.
    void addOwned(RecordTypes types, PersistentID owner);
    // Rows of these types that changed without being named.
    void addUnnamed(RecordTypes types);
    // Whether the save was background work whose views may take it in late,
    // together with others (a tracking run's jobs); the user's own saves never
    // are. Merged changes are paced only when every save in them was.
    bool isPaced() const { return m_paced; }
    void setPaced(bool paced) { m_paced = paced; }

    // Both saves' changes, as if they had been one.
    void merge(const StoreChanges &other);

private:
    static constexpr int slotCount = 9;
    static int slot(RecordType type);

    RecordTypes m_types;
    RecordTypes m_unnamed;
    bool m_paced = false;
    std::array<QSet<PersistentID>, slotCount> m_ids;
    std::array<QSet<PersistentID>, slotCount> m_owners;
};

} // namespace Vemra

Q_DECLARE_METATYPE(Vemra::StoreChanges)
