#pragma once
// The language table's store: every key with its texts, one per language column.
//
// Three flat arrays hold it all. The texts of every row lie back to back in one text store. Each
// row has a head in a second store: its text count, its key, where its texts start in the text
// store and where each of them ends; a head that fits in a cache line never straddles two. The
// third is an open-addressing index of 32-byte slots, probed linearly and kept at most half full:
// each used slot holds the key's hash, its head, the key itself when it is short (up to 15 bytes)
// and the key's preferred text, the one a lookup in the current language hands out (see
// SetPreferredColumns). So FindPreferred reads one slot, rarely a neighbour, and nothing else for a
// short key: one cache line. Find reads the slot and the head. No allocation per cell, no node per
// key. A key stored again points its slot at a new head; the old head and texts stay, unused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>

namespace Corvane::Utilities::Localization {

class LanguageTable {
public:
    // The texts of one key, element j belonging to language column j.
    class Texts {
    public:
        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        std::string_view operator[](std::size_t j) const {
            return {bytes_ + ends_[j], ends_[j + 1] - ends_[j]};
        }

    private:
        friend class LanguageTable;
        Texts(const std::uint32_t* ends, std::size_t count, const char* bytes)
            : ends_(ends), count_(count), bytes_(bytes) {}
        const std::uint32_t* ends_;  // where the first text starts, then where each text ends
        std::size_t count_;
        const char* bytes_;
    };

    struct Entry {
        std::string_view key;
        Texts texts;
    };

    // Walks the keys in no particular order.
    class Iterator {
    public:
        Entry operator*() const { return table_->EntryAt(slot_); }
        Iterator& operator++() {
            slot_ = table_->NextUsed(slot_ + 1);
            return *this;
        }
        bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

    private:
        friend class LanguageTable;
        Iterator(const LanguageTable* table, std::size_t slot) : table_(table), slot_(slot) {}
        const LanguageTable* table_;
        std::size_t slot_;
    };

    LanguageTable() = default;
    LanguageTable(LanguageTable&&) noexcept = default;
    LanguageTable& operator=(LanguageTable&&) noexcept = default;

    // Room for about `keys` keys and `bytes` bytes of text without growing.
    void Reserve(std::size_t keys, std::size_t bytes);
    // Stores `texts` under `key`, in place of what the key held before. False, storing nothing,
    // when the row does not fit (the heads take up to 16 GiB, the texts up to 4 GiB).
    bool Assign(std::string_view key, std::span<const std::string_view> texts);

    // The texts of `key` (compared byte for byte), or nothing.
    std::optional<Texts> Find(std::string_view key) const {
        const Slot* slot = FindSlot(key);
        if (slot == nullptr) return std::nullopt;
        return TextsOf(HeadAt(slot->head));
    }
    bool Contains(std::string_view key) const { return FindSlot(key) != nullptr; }

    // Chooses the preferred text of every key: the text in column `first` when there is one and it
    // is not empty, else the one in `second` on the same terms, else the one in `last`, empty or
    // not; none when the row has no such column (a negative column is never there). Every key's
    // choice is worked out again when the columns change, so that is a pass over the table.
    void SetPreferredColumns(int first, int second, int last) {
        if (first == preferred_[0] && second == preferred_[1] && last == preferred_[2]) return;
        preferred_ = {first, second, last};
        PreferAll();
    }
    // The preferred text of `key`; nothing for an unknown key or a key without one.
    std::optional<std::string_view> FindPreferred(std::string_view key) const {
        const Slot* slot = FindSlot(key);
        if (slot == nullptr || slot->preferredLength == kNone) return std::nullopt;
        return std::string_view(texts_.get() + slot->preferredStart, slot->preferredLength);
    }

    std::size_t size() const { return keys_; }
    bool empty() const { return keys_ == 0; }
    Iterator begin() const { return {this, NextUsed(0)}; }
    Iterator end() const { return {this, slotCount_}; }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // a free slot's head
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;   // no preferred text
    static constexpr std::size_t kShortKey = 15;          // longest key kept in its slot
    static constexpr std::uint8_t kLongKey = 0xFF;        // the slot's key length for a longer key

    struct alignas(32) Slot {           // never across two cache lines
        std::uint32_t hash;             // the key's hash, low half
        std::uint32_t head;             // position of the row's head in the head store, in words
        std::uint32_t preferredStart;   // the preferred text, in the text store
        std::uint32_t preferredLength;  // kNone when there is none
        std::uint8_t keyLength;         // up to kShortKey, or kLongKey
        char key[kShortKey];            // a short key's bytes
    };
    static_assert(sizeof(Slot) == 32);

    // A head, in words: the text count n, the key's length, the key's bytes (padded to a word), then
    // n + 1 positions in the text store: where the first text starts and where each text ends. A
    // head of up to a cache line never straddles two.
    static constexpr std::size_t kKeyWord = 2;
    static constexpr std::size_t kLineWords = 16;
    static std::size_t KeyWords(std::size_t length) { return (length + 3) / 4; }
    static std::string_view KeyOf(const std::uint32_t* head) {
        return {reinterpret_cast<const char*>(head + kKeyWord), head[1]};
    }
    Texts TextsOf(const std::uint32_t* head) const {
        return Texts(head + kKeyWord + KeyWords(head[1]), head[0], texts_.get());
    }

    static std::uint64_t Load64(const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static std::uint64_t Load32(const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Up to eight bytes from `p` as one number that tells every such run of `n` bytes apart (the
    // two loads overlap when n is below 8).
    static std::uint64_t LoadTail(const char* p, std::size_t n) {
        if (n >= 4) return Load32(p) << 32 | Load32(p + n - 4);
        if (n == 0) return 0;
        return std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
               std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
               static_cast<unsigned char>(p[n - 1]);
    }
    // Keys are short: eight bytes at a time through a multiply and shift, then a full avalanche so
    // that the low bits picking the slot depend on every byte.
    static std::uint64_t Hash(std::string_view key) {
        const char* p = key.data();
        std::size_t n = key.size();
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        for (; n > 8; p += 8, n -= 8) {
            h = (h ^ Load64(p)) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        h = (h ^ LoadTail(p, n)) * 0x94D049BB133111EBull;
        h ^= h >> 29;
        h *= 0xD6E8FEB86659FD93ull;
        h ^= h >> 32;
        return h;
    }
    static bool SameBytes(const char* a, const char* b, std::size_t n) {
        for (; n > 8; a += 8, b += 8, n -= 8) {
            if (Load64(a) != Load64(b)) return false;
        }
        return LoadTail(a, n) == LoadTail(b, n);
    }
    const std::uint32_t* HeadAt(std::uint32_t head) const { return heads_.get() + head; }
    // Whether the used slot `slot` holds `key`: in the slot for a short key, at the head otherwise.
    bool Holds(const Slot& slot, std::string_view key) const {
        if (key.size() <= kShortKey) {
            return slot.keyLength == key.size() && SameBytes(slot.key, key.data(), key.size());
        }
        const std::uint32_t* head = HeadAt(slot.head);
        return slot.keyLength == kLongKey && head[1] == key.size() &&
               SameBytes(reinterpret_cast<const char*>(head + kKeyWord), key.data(), key.size());
    }
    // The slot of `key`, or null.
    const Slot* FindSlot(std::string_view key) const {
        if (keys_ == 0) return nullptr;
        const std::uint64_t hash = Hash(key);
        const std::size_t mask = slotCount_ - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.head == kEmpty) return nullptr;
            if (slot.hash == static_cast<std::uint32_t>(hash) && Holds(slot, key)) return &slot;
        }
    }
    void Prefer(Slot& slot) const;
    void PreferAll();
    Entry EntryAt(std::size_t slot) const;
    std::size_t NextUsed(std::size_t slot) const;
    void GrowIndex(std::size_t slots);
    bool GrowHeads(std::size_t words);
    bool GrowTexts(std::size_t bytes);

    // The head store starts on a cache line, so that a head placed within one stays there.
    struct LineAlignedDelete {
        void operator()(std::uint32_t* words) const {
            ::operator delete[](words, std::align_val_t{kLineWords * 4});
        }
    };
    std::unique_ptr<std::uint32_t[], LineAlignedDelete> heads_;
    std::size_t headWords_ = 0;
    std::size_t headCapacity_ = 0;
    std::unique_ptr<char[]> texts_;
    std::size_t textBytes_ = 0;
    std::size_t textCapacity_ = 0;
    std::unique_ptr<Slot[]> slots_;
    std::size_t slotCount_ = 0;  // a power of two, or 0
    std::size_t keys_ = 0;
    std::array<int, 3> preferred_{-1, -1, -1};
};

}  // namespace Corvane::Utilities::Localization
