#pragma once

// KestComPtr<T>: holds one reference to an engine interface, or nothing.
// Copying adds a reference; dropping, resetting or overwriting gives it back. Moving hands the
// reference over and leaves the source empty; moving a holder into itself changes nothing.
// A holder is not itself thread-safe: share the object by copying the holder, one per thread.

#include <cstddef>
#include <type_traits>
#include <utility>

#include "Kest/Runtime/KestUnknown.h"

template <class T>
class KestComPtr {
  public:
    KestComPtr() = default;
    KestComPtr(std::nullptr_t) {}
    // Takes a further reference on `p` (the caller keeps its own).
    explicit KestComPtr(T* p) : p_(p) {
        if (p_)
            p_->AddRef();
    }
    KestComPtr(const KestComPtr& other) : p_(other.p_) {
        if (p_)
            p_->AddRef();
    }
    KestComPtr(KestComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    // From a holder of a derived class (an implementation to one of its interfaces): a further
    // reference.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    KestComPtr(const KestComPtr<U>& other) : p_(other.get()) {
        if (p_)
            p_->AddRef();
    }
    ~KestComPtr() { reset(); }

    KestComPtr& operator=(const KestComPtr& other) {
        if (other.p_)
            other.p_->AddRef();  // before the release: safe when both hold one object
        T* old = std::exchange(p_, other.p_);
        if (old)
            old->Release();
        return *this;
    }
    // Takes over the source's reference. When another holder passes the same object, the
    // reference this holder had is given back, so the count stays exact.
    KestComPtr& operator=(KestComPtr&& other) noexcept {
        if (this == &other)
            return *this;
        T* old = std::exchange(p_, std::exchange(other.p_, nullptr));
        if (old)
            old->Release();
        return *this;
    }
    KestComPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Adopts a pointer that already carries one reference for this holder (e.g. a creation).
    static KestComPtr adopt(T* p) {
        KestComPtr r;
        r.p_ = p;
        return r;
    }

    // Gives the reference back and empties the holder.
    void reset() {
        if (T* old = std::exchange(p_, nullptr))
            old->Release();
    }
    // Empties the holder without giving the reference back; the caller now owns it.
    [[nodiscard]] T* detach() { return std::exchange(p_, nullptr); }
    // Empties the holder and gives the address of its slot, for an out parameter that receives a
    // pointer carrying one reference: `factory->CreatePlayer(player.put())`.
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Asks the held object for interface U; an empty holder when empty or not offered.
    template <class U>
    KestComPtr<U> queryInterface() const {
        KestComPtr<U> r;
        if (p_) {
            if (FAILED(p_->QueryInterface(U::kIID, r.putVoid())))
                r.reset();
        }
        return r;
    }

    friend bool operator==(const KestComPtr& a, const KestComPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const KestComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

  private:
    T* p_ = nullptr;
};
