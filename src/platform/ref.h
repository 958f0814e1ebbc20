#pragma once
// Weak references to scene objects and components.
//
// Behaviours hold references to other objects for a long time (a car keeps its
// wheels, a button keeps its target). Those objects may be destroyed by a scene
// load or a destroy request at any time, so every reference reads as empty once
// its target is gone: a late callback can never touch freed memory.
#include <memory>
#include <type_traits>

namespace ts {

// Base of everything a Ref can point at. The token dies with the object.
class Tracked {
  public:
    Tracked() = default;
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() = default;

    std::weak_ptr<const void> lifeToken() const { return life_; }

  private:
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        reset(other.get());
    }

    void reset(T* target = nullptr) {
        ptr_ = target;
        life_ =
            target ? static_cast<const Tracked*>(target)->lifeToken() : std::weak_ptr<const void>{};
    }

    // The target, or nullptr when none was set or it has been destroyed.
    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    // get() == other, with the liveness test only for the pointer that matches: code asks
    // "is this ref mine?" of several refs in a row (which wheel of the car am I), and most of
    // them hold someone else.
    bool operator==(const T* other) const {
        if (!other) return get() == nullptr;
        return ptr_ == other && !life_.expired();
    }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> life_;
};

}  // namespace ts
