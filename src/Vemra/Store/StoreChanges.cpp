/*
 * Collects a save's changes into per-type sets, indexed by the bit position of each single-flag
 * record type, and merges such collections.
 */
#include "Vemra/Store/StoreChanges.h"

#include <bit>

namespace Vemra {

int StoreChanges::slot(RecordType type) {
    // TrackedApp (1 << 0) goes to slot 0, AppListing (1 << 8) to slot 8.
    return std::countr_zero(unsigned(type));
}

void StoreChanges::add(RecordType type, PersistentID id, PersistentID owner) {
    m_types |= type;
    // An id or owner of 0 is not recorded, so a type can be marked changed with empty sets.
    if (id)
        m_ids[slot(type)].insert(id);
    if (owner)
        m_owners[slot(type)].insert(owner);
}

void StoreChanges::addOwned(RecordTypes types, PersistentID owner) {
    m_types |= types;
    for (int i = 0; i < slotCount; ++i)
        if (types.testFlag(RecordType(1 << i)) && owner)
            m_owners[i].insert(owner);
}

void StoreChanges::addUnnamed(RecordTypes types) {
    m_types |= types;
    m_unnamed |= types;
}

void StoreChanges::merge(const StoreChanges &other) {
    if (other.isEmpty())
        return;
    // Merging into an empty collection takes the other's pacing; otherwise both must be paced. The
    // early return above keeps an empty other from changing it.
    m_paced = isEmpty() ? other.m_paced : m_paced && other.m_paced;
    m_types |= other.m_types;
    m_unnamed |= other.m_unnamed;
    for (int i = 0; i < slotCount; ++i) {
        m_ids[i].unite(other.m_ids[i]);
        m_owners[i].unite(other.m_owners[i]);
    }
}

} // namespace Vemra
