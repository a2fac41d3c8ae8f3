// What a backend holds per slot: one store for each of the three slots, made
// when a set is read into the slot. The core sets a slot's store aside before
// it loads a set into that slot and puts it back if the load stops, so a
// failed load leaves the slot as it was; a store set aside and dropped is
// released.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "frame/fatal.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::frame {

template <class Store>
class SlotStores {
public:
    // The store of slot nset (1..3); nullptr if the slot holds none.
    Store* get(std::int32_t nset) const {
        return nset >= 1 && nset <= 3 ? held_[static_cast<std::size_t>(nset - 1)].get() : nullptr;
    }
    void put(std::int32_t nset, std::shared_ptr<Store> store) {
        held_.at(static_cast<std::size_t>(nset - 1)) = std::move(store);
    }
    // What is set aside only ever comes back here, as the Store it was (an
    // immutable set stays immutable: the untyped pointer is never used).
    std::shared_ptr<void> set_aside(std::int32_t nset) {
        return std::const_pointer_cast<Mutable>(std::move(held_.at(static_cast<std::size_t>(nset - 1))));
    }
    void put_back(std::int32_t nset, std::shared_ptr<void> kept) {
        held_.at(static_cast<std::size_t>(nset - 1)) = std::static_pointer_cast<Mutable>(std::move(kept));
    }

private:
    using Mutable = std::remove_const_t<Store>;
    std::array<std::shared_ptr<Store>, 3> held_;
};

// A descriptor's set_aside and put_back for a SlotStores of static storage
// that is all a backend keeps per slot:
//   .set_aside = frame::set_aside_of<stores>, .put_back = frame::put_back_of<stores>
template <auto& stores>
std::shared_ptr<void> set_aside_of(std::int32_t nset) {
    return stores.set_aside(nset);
}
template <auto& stores>
void put_back_of(std::int32_t nset, std::shared_ptr<void> kept) {
    stores.put_back(nset, std::move(kept));
}

// A descriptor's attach for a family whose slot holds only its set: the set
// (of the family's type Set) becomes slot nset's in stores, and NAME takes
// its counts. routine (the family's read) names the call in the message for
// a slot outside 1..3.
template <class Set, class Stores, class Data>
void attach_set(Stores& stores, std::int32_t nset, std::shared_ptr<const Data> data, std::string_view routine) {
    auto set = std::static_pointer_cast<const Set>(std::move(data));
    const std::size_t s = slot_index(nset, routine);
    NAME.nmem[s] = set->nmem;
    NAME.ndef[s] = set->ndef;
    stores.put(nset, std::move(set));
}

}  // namespace kelvor::frame
