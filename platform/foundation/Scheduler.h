// Delayed calls on the main loop ("perform after a delay"). Every delayed call
// of the system and of the layer's animations goes through the one main
// scheduler, so tests can run them without sleeping: in manual mode time stands
// still until advance() moves it.
#pragma once

#include <cstdint>
#include <functional>

namespace foundation {

class Scheduler {
public:
    using Id = uint64_t;

    static Scheduler& main();

    // Runs call once, seconds from now (0: at the next turn of the loop).
    // Calls run in the order of their due time, calls due at the same time in
    // the order they were scheduled.
    Id after(double seconds, std::function<void()> call);
    void cancel(Id id);
    size_t pending() const;

    // Manual mode (tests): nothing runs by itself; advance() moves the clock
    // and runs every call that falls due, in order, including calls scheduled
    // by those calls within the advanced span.
    void setManual(bool manual);
    bool isManual() const;
    void advance(double seconds);
    void runAll(double maxSeconds = 3600);  // advances until nothing is pending (bounded)
    double now() const;                     // seconds on the scheduler's clock
    void clear();                           // drops every pending call

    Scheduler();
    ~Scheduler();

private:
    struct Impl;
    Impl* d_;
};

}  // namespace foundation
