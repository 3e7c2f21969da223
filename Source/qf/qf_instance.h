#pragma once
// The one object of a kind that the program builds at start-up: kept in place
// (no heap), and handed to other threads through an atomic pointer that is set
// only once the object is whole and cleared before it goes.

#include "qf/qf_event.h"

#include <atomic>
#include <optional>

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

}  // namespace qf
