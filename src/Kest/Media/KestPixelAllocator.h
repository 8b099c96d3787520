#pragma once

// The memory of picture pixels (KestPicture, and the scaler's 4:2:0 output buffers). Plain heap
// memory, unless guard pages are turned on: then every block gets a mapping of its own whose
// last byte lies just before an inaccessible page, so a write even one byte past the end of a
// picture faults at once. Tests turn them on around code whose writes happen inside FFmpeg (the
// scaler's vector code), where no sanitizer looks, so the check needs no instrumenting runner.
//
// Thread contract: any thread. A block is freed the way it was allocated, whatever the switch
// says by then (the allocator keeps the mode it was made with, and containers carry it along).

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace kest {

namespace pixelmemory {
inline std::atomic<bool>& guardPagesSwitch() {
    static std::atomic<bool> on{false};
    return on;
}

inline size_t pageSize() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}
inline size_t guardedBody(size_t bytes) {
    const size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}
// A block that ends exactly where the guard page begins. Its start is as aligned as its size
// lets it be: on 64 bytes, as the scaler's vector code wants, whenever the size is a multiple of
// 64, which every picture's is (its rows and planes are padded to 64 bytes). A block is never
// moved down to align its start: the bytes after its end would go unchecked.
inline void* allocateGuarded(size_t bytes) {
    const size_t body = guardedBody(bytes);
    void* base = ::mmap(nullptr, body + pageSize(), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<uint8_t*>(base);
    if (::mprotect(start + body, pageSize(), PROT_NONE) != 0) {
        ::munmap(base, body + pageSize());
        throw std::bad_alloc();
    }
    return start + (body - bytes);
}
inline void freeGuarded(void* p, size_t bytes) {
    // The block starts less than one page into its mapping.
    const auto start = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(pageSize()) - 1);
    ::munmap(reinterpret_cast<void*>(start), guardedBody(bytes) + pageSize());
}
}  // namespace pixelmemory

template <class T>
class KestPixelAllocator {
  public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    KestPixelAllocator() noexcept : guarded_(pixelmemory::guardPagesSwitch().load()) {}
    template <class U>
    KestPixelAllocator(const KestPixelAllocator<U>& o) noexcept : guarded_(o.guarded()) {}

    // Turns guard pages on or off for the blocks of allocators made from now on.
    static void setGuardPages(bool on) { pixelmemory::guardPagesSwitch().store(on); }
    static bool guardPages() { return pixelmemory::guardPagesSwitch().load(); }

    T* allocate(size_t n) {
        if (!guarded_)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(pixelmemory::allocateGuarded(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (!guarded_)
            std::allocator<T>().deallocate(p, n);
        else
            pixelmemory::freeGuarded(p, n * sizeof(T));
    }

    bool guarded() const noexcept { return guarded_; }
    template <class U>
    bool operator==(const KestPixelAllocator<U>& o) const noexcept {
        return guarded_ == o.guarded();
    }

  private:
    bool guarded_;
};

// Guard pages for the pictures allocated while it lives.
class KestGuardedPixels {
  public:
    KestGuardedPixels() { KestPixelAllocator<uint8_t>::setGuardPages(true); }
    ~KestGuardedPixels() { KestPixelAllocator<uint8_t>::setGuardPages(false); }
    KestGuardedPixels(const KestGuardedPixels&) = delete;
    KestGuardedPixels& operator=(const KestGuardedPixels&) = delete;
};

}  // namespace kest
