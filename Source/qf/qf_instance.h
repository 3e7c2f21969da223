#pragma once
// The one object of a kind that the program builds at start-up: kept in place
// (no heap), and handed to other threads through an atomic pointer that is set
// only once the object is whole and cleared before it goes.

#include "qf/qf_event.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace qf {

template <typename T>
class Instance {
public:
    // A second build is reported at `where` and starts afresh through `again`
    // (the module's own reset, which may clear more than the object).
    template <typename Again>
    void init(const char* where, int location, Again again)
    {
        if (storage_) {
            assert_report(where, location);
            again();
        }
        storage_.emplace();
        published_.store(&*storage_);
    }
    void init(const char* where, int location)
    {
        init(where, location, [this] { reset(); });
    }

    // Builds the object afresh, dropping an earlier one without a report: for
    // modules whose init is meant to start them over.
    void rebuild()
    {
        reset();
        storage_.emplace();
        published_.store(&*storage_);
    }

    // The object, with a report at `where` when there is none.
    T* get(const char* where, int location) const
    {
        T* object = published_.load();
        if (object == nullptr)
            assert_report(where, location);
        return object;
    }

    // The object or null, for callers that may come before it exists.
    T* load() const { return published_.load(); }

    void reset()
    {
        published_.store(nullptr);
        storage_.reset();
    }

private:
    std::optional<T> storage_;
    std::atomic<T*> published_{nullptr};
};

// Objects of a kind that the program builds at start-up, one (N = 1) or one
// per vat or board (N of them), that publish themselves: each is kept in
// place and handed to other threads through an atomic pointer that its
// constructor sets (publish) and its destructor clears (withdraw). Unlike
// Instance, a second build is reported and leaves the first object as it is.
// With N = 1 the calls take no index.
template <typename T, std::size_t N = 1>
class Published {
public:
    // Builds object i from args and returns it. An index out of range
    // (bad_index) or a second build (twice) is reported at `where`, builds
    // nothing and returns null.
    template <typename... Args>
        requires(N > 1)
    T* init(const char* where, std::size_t i, int bad_index, int twice, Args&&... args)
    {
        return build(where, i, bad_index, twice, std::forward<Args>(args)...);
    }
    template <typename... Args>
        requires(N == 1)
    T* init(const char* where, int twice, Args&&... args)
    {
        return build(where, 0, twice, twice, std::forward<Args>(args)...);
    }

    // Builds the object unless there is one, without a report.
    template <typename... Args>
        requires(N == 1)
    T* ensure(Args&&... args)
    {
        return storage_[0].has_value() ? &*storage_[0] : &storage_[0].emplace(std::forward<Args>(args)...);
    }

    // Object i, with a report at `where` when the index is out of range
    // (bad_index) or the object not built (not_built).
    T* get(const char* where, std::size_t i, int bad_index, int not_built) const
        requires(N > 1)
    {
        return fetch(where, i, bad_index, not_built);
    }
    T* get(const char* where, int not_built) const
        requires(N == 1)
    {
        return fetch(where, 0, not_built, not_built);
    }

    // The object or null, without a report.
    T* find(std::size_t i) const
        requires(N > 1)
    {
        return i < N ? published_[i].load() : nullptr;
    }
    T* find() const
        requires(N == 1)
    {
        return published_[0].load();
    }

    void publish(std::size_t i, T* object)
        requires(N > 1)
    {
        if (i < N)
            published_[i].store(object);
    }
    void publish(T* object)
        requires(N == 1)
    {
        published_[0].store(object);
    }
    void withdraw(std::size_t i, T* object)
        requires(N > 1)
    {
        if (i < N)
            published_[i].compare_exchange_strong(object, nullptr);
    }
    void withdraw(T* object)
        requires(N == 1)
    {
        published_[0].compare_exchange_strong(object, nullptr);
    }

    // Drops the object (its destructor withdraws it).
    void reset()
        requires(N == 1)
    {
        storage_[0].reset();
    }

private:
    template <typename... Args>
    T* build(const char* where, std::size_t i, int bad_index, int twice, Args&&... args)
    {
        if (i >= N) {
            assert_report(where, bad_index);
            return nullptr;
        }
        if (storage_[i].has_value()) {
            assert_report(where, twice);
            return nullptr;
        }
        return &storage_[i].emplace(std::forward<Args>(args)...);
    }
    T* fetch(const char* where, std::size_t i, int bad_index, int not_built) const
    {
        if (i >= N) {
            assert_report(where, bad_index);
            return nullptr;
        }
        T* object = published_[i].load();
        if (object == nullptr)
            assert_report(where, not_built);
        return object;
    }

    std::array<std::atomic<T*>, N> published_{};
    std::array<std::optional<T>, N> storage_;
};

}  // namespace qf
