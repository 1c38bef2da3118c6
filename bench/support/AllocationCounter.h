#pragma once
// Counts every heap allocation of a benchmark binary by replacing all forms of the global
// operator new. Include it in exactly one source file of a benchmark (each benchmark is its
// own program); read the count with Allocations().

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// Every form of operator new lands in one of these two, so nothing the engine allocates is
// missed (coroutine frames, vectors, strings, std::function targets).

namespace benchsupport {

inline std::atomic<std::uint64_t> g_allocations{0};

inline void* CountedAllocate(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

inline void* CountedAllocate(std::size_t size, std::align_val_t alignment) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(align, ((size == 0 ? 1 : size) + align - 1) / align * align);
}

inline void* OrThrow(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

inline std::uint64_t Allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}

}  // namespace benchsupport

void* operator new(std::size_t size) {
    return benchsupport::OrThrow(benchsupport::CountedAllocate(size));
}
void* operator new[](std::size_t size) {
    return benchsupport::OrThrow(benchsupport::CountedAllocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return benchsupport::CountedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return benchsupport::CountedAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t al) {
    return benchsupport::OrThrow(benchsupport::CountedAllocate(size, al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return benchsupport::OrThrow(benchsupport::CountedAllocate(size, al));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return benchsupport::CountedAllocate(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return benchsupport::CountedAllocate(size, al);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

using benchsupport::Allocations;
