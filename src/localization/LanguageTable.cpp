/*
 * Keeps table rows in three growing buffers: heads_ holds each row's counts, key and text bounds
 * as 32-bit words, texts_ holds the text bytes, and slots_ is a hash index with linear probing
 * that points at the heads. Assign appends a row to the first two and then points the key's slot
 * at it. Rows refer to each other by position, not by pointer, so a buffer can move when it grows.
 * Each used slot also caches where its preferred text lies, which Prefer works out from the
 * columns in preferred_.
 */
#include "localization/LanguageTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Corvane::Utilities::Localization {

namespace {

// The index size must be a power of two because probing wraps with size - 1 as a mask. The least
// is 16, and 20 gives 32.
std::size_t PowerOfTwoAtLeast(std::size_t n) {
    std::size_t p = 16;
    while (p < n)
        p *= 2;
    return p;
}

// Grows `data` (left uninitialised past `used`) to hold `used + more` elements, at least doubling.
template <class Owner>
void Grow(Owner& data, std::size_t used, std::size_t more, std::size_t& capacity, std::size_t max,
          typename Owner::pointer (*allocate)(std::size_t)) {
    // Callers have checked that used + more fits in max, so the cap only ever cuts the doubling
    // short.
    const std::size_t grown = std::min(std::max(used + more, capacity * 2), max);
    Owner bigger(allocate(grown));
    if (used > 0) std::memcpy(bigger.get(), data.get(), used * sizeof(*data.get()));
    data = std::move(bigger);
    capacity = grown;
}

char* AllocateBytes(std::size_t count) {
    return new char[count];
}

}  // namespace

void LanguageTable::Reserve(std::size_t keys, std::size_t bytes) {
    // Two slots per key keep the index at most half full: 100 keys ask for 200 slots and get 256.
    if (keys * 2 > slotCount_) GrowIndex(PowerOfTwoAtLeast(keys * 2));
    // A head of ten texts and a short key takes sixteen words (a cache line); padding to keep
    // heads within a line adds a few more at most.
    GrowHeads(20 * keys);
    GrowTexts(bytes);
}

bool LanguageTable::GrowHeads(std::size_t words) {
    constexpr std::size_t kMax = kEmpty;  // head positions are 32-bit and kEmpty is not one
    // Subtracting from the limit, rather than adding to headWords_, keeps a huge request from
    // wrapping round and passing.
    if (words > kMax - headWords_) return false;
    const auto allocate = [](std::size_t count) {
        return static_cast<std::uint32_t*>(::operator new[](count * 4, std::align_val_t{kLineWords * 4}));
    };
    if (headWords_ + words > headCapacity_) Grow(heads_, headWords_, words, headCapacity_, kMax, +allocate);
    return true;
}

bool LanguageTable::GrowTexts(std::size_t bytes) {
    constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();  // text positions are 32-bit
    if (bytes > kMax - textBytes_) return false;
    if (textBytes_ + bytes > textCapacity_)
        Grow(texts_, textBytes_, bytes, textCapacity_, kMax, AllocateBytes);
    return true;
}

// Reinserts the used slots from their stored hashes, without reading any key. Those are the low 32
// bits of the hash, which pick the same start as the full hash in Assign as long as there are at
// most 2^32 slots.
void LanguageTable::GrowIndex(std::size_t slots) {
    std::unique_ptr<Slot[]> old = std::move(slots_);
    const std::size_t oldCount = slotCount_;
    slots_.reset(new Slot[slots]);
    slotCount_ = slots;
    for (std::size_t s = 0; s < slots; ++s)
        slots_[s].head = kEmpty;
    const std::size_t mask = slots - 1;
    for (std::size_t s = 0; s < oldCount; ++s) {
        if (old[s].head == kEmpty) continue;
        std::size_t at = old[s].hash & mask;
        while (slots_[at].head != kEmpty)
            at = (at + 1) & mask;
        slots_[at] = old[s];
    }
}

// The first two preferred columns count only if their text is not empty; the third is the last
// resort and is taken even when empty. With no such column the length is kNone, which keeps "no
// text" apart from "empty text".
void LanguageTable::Prefer(Slot& slot) const {
    const Texts texts = TextsOf(HeadAt(slot.head));
    const auto has = [&](int column) {
        return column >= 0 && static_cast<std::size_t>(column) < texts.size();
    };
    int chosen = -1;
    if (has(preferred_[0]) && !texts[static_cast<std::size_t>(preferred_[0])].empty()) {
        chosen = preferred_[0];
    } else if (has(preferred_[1]) && !texts[static_cast<std::size_t>(preferred_[1])].empty()) {
        chosen = preferred_[1];
    } else if (has(preferred_[2])) {
        chosen = preferred_[2];
    }
    if (chosen < 0) {
        slot.preferredStart = 0;
        slot.preferredLength = kNone;
        return;
    }
    const std::string_view text = texts[static_cast<std::size_t>(chosen)];
    slot.preferredStart = static_cast<std::uint32_t>(text.data() - texts_.get());
    slot.preferredLength = static_cast<std::uint32_t>(text.size());
}

// Needed whenever preferred_ changes, since the slots hold the outcome of the earlier choice.
void LanguageTable::PreferAll() {
    for (std::size_t s = 0; s < slotCount_; ++s) {
        if (slots_[s].head != kEmpty) Prefer(slots_[s]);
    }
}

// Returns false, with the stored rows unchanged, when a 32-bit position or count would overflow.
// The key and texts must not be views into this table, because growing a buffer frees the old one
// before they are copied.
bool LanguageTable::Assign(std::string_view key, std::span<const std::string_view> texts) {
    std::size_t bytes = 0;
    for (const std::string_view text : texts)
        bytes += text.size();
    constexpr std::size_t kMax32 = std::numeric_limits<std::uint32_t>::max();
    if (key.size() > kMax32 || texts.size() > kMax32 - 1) return false;
    // There is one bound more than there are texts, so text j runs from ends[j] to ends[j + 1].
    // Texts of 3, 0 and 5 bytes appended at 100 store 100, 103, 103 and 108.
    const std::size_t words = kKeyWord + KeyWords(key.size()) + texts.size() + 1;
    // A head that fits in a cache line but would cross into the next one starts on the next.
    const std::size_t inLine = headWords_ % kLineWords;
    // With sixteen words to a line, a head of 9 words at word 10 would reach 19, so 6 words are
    // skipped.
    const std::size_t padding = words <= kLineWords && inLine + words > kLineWords ? kLineWords - inLine : 0;
    if (!GrowHeads(padding + words) || !GrowTexts(bytes)) return false;
    // Done before probing, so that an empty slot always exists and the search below ends.
    if ((keys_ + 1) * 2 > slotCount_) GrowIndex(PowerOfTwoAtLeast((keys_ + 1) * 2));

    headWords_ += padding;
    const auto position = static_cast<std::uint32_t>(headWords_);
    std::uint32_t* head = heads_.get() + headWords_;
    head[0] = static_cast<std::uint32_t>(texts.size());
    head[1] = static_cast<std::uint32_t>(key.size());
    if (!key.empty()) {
        head[kKeyWord + KeyWords(key.size()) - 1] = 0;  // the key's padding, all bytes set
        std::memcpy(head + kKeyWord, key.data(), key.size());
    }
    std::uint32_t* ends = head + kKeyWord + KeyWords(key.size());
    auto end = static_cast<std::uint32_t>(textBytes_);
    ends[0] = end;
    for (std::size_t j = 0; j < texts.size(); ++j) {
        if (!texts[j].empty()) std::memcpy(texts_.get() + end, texts[j].data(), texts[j].size());
        end += static_cast<std::uint32_t>(texts[j].size());
        ends[j + 1] = end;
    }
    headWords_ += words;
    textBytes_ += bytes;

    const std::uint64_t hash = Hash(key);
    const std::size_t mask = slotCount_ - 1;
    std::size_t at = hash & mask;
    while (slots_[at].head != kEmpty &&
           !(slots_[at].hash == static_cast<std::uint32_t>(hash) && Holds(slots_[at], key))) {
        at = (at + 1) & mask;
    }
    Slot& slot = slots_[at];
    if (slot.head == kEmpty) {  // a new key; one met again takes its new texts in the same slot
        ++keys_;
        slot.hash = static_cast<std::uint32_t>(hash);
        std::memset(slot.key, 0, sizeof slot.key);
        if (key.size() <= kShortKey) {
            slot.keyLength = static_cast<std::uint8_t>(key.size());
            if (!key.empty()) std::memcpy(slot.key, key.data(), key.size());
        } else {
            slot.keyLength = kLongKey;
        }
    }
    // For a repeated key, the earlier head and texts stay in their buffers, but the slot no longer
    // leads to them.
    slot.head = position;
    Prefer(slot);
    return true;
}

LanguageTable::Entry LanguageTable::EntryAt(std::size_t slot) const {
    const std::uint32_t* head = HeadAt(slots_[slot].head);
    return {KeyOf(head), TextsOf(head)};
}

// Returns `slot` itself if it is used, so a walk goes on from the slot after the last one found;
// slotCount_ means there are no more.
std::size_t LanguageTable::NextUsed(std::size_t slot) const {
    while (slot < slotCount_ && slots_[slot].head == kEmpty)
        ++slot;
    return slot;
}

}  // namespace Corvane::Utilities::Localization
