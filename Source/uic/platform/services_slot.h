#pragma once
// A module's table of calls to the rest of the program: the program's own
// table unless a test puts its own in, and null puts the program's back.
// Read from any thread; the tables themselves are constant.

#include <atomic>

template <typename T>
class ServicesSlot {
public:
    explicit constexpr ServicesSlot(const T& program) : program_(&program), current_(&program) {}

    const T& operator()() const { return *current_.load(); }
    void set(const T* services) { current_.store(services != nullptr ? services : program_); }

private:
    const T* const program_;
    std::atomic<const T*> current_;
};
