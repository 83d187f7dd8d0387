#include "platform/foundation/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace foundation {

struct Scheduler::Impl {
    struct Key {
        double due;
        uint64_t seq;
        bool operator<(const Key& o) const { return due < o.due || (due == o.due && seq < o.seq); }
    };
    struct Entry {
        Id id;
        std::function<void()> call;
    };

    std::map<Key, Entry> calls;
    std::map<Id, Key> keys;
    uint64_t nextSeq = 1;
    Id nextId = 1;
    bool manual = false;
    double manualNow = 0;
    QElapsedTimer clock;
    double offset = 0;  // real clock: now() = offset + elapsed
    QPointer<QTimer> timer;
    Scheduler* owner = nullptr;

    double realNow() const { return offset + (clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0); }
    double now() const { return manual ? manualNow : realNow(); }

    // Takes out the earliest call due at or before limit.
    bool takeDue(double limit, Key* key, Entry* entry)
    {
        if (calls.empty() || calls.begin()->first.due > limit) {
            return false;
        }
        auto it = calls.begin();
        *key = it->first;
        *entry = std::move(it->second);
        keys.erase(entry->id);
        calls.erase(it);
        return true;
    }

    void arm()
    {
        if (manual || calls.empty()) {
            if (timer) {
                timer->stop();
            }
            return;
        }
        if (!timer) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app) {
                return;  // no loop to run on
            }
            timer = new QTimer(app);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, app, [this] { runDueReal(); });
        }
        const double wait = std::max(0.0, calls.begin()->first.due - realNow());
        timer->start(int(std::ceil(wait * 1000)));
    }

    void runDueReal()
    {
        Key key;
        Entry entry;
        // One at a time: a call may cancel or schedule others.
        while (!manual && takeDue(realNow(), &key, &entry)) {
            if (entry.call) {
                entry.call();
            }
        }
        arm();
    }
};

Scheduler& Scheduler::main()
{
    // Never destroyed: the calls it holds may hold widgets, which must not
    // go after the application object.
    static Scheduler* instance = new Scheduler();
    return *instance;
}

Scheduler::Scheduler() : d_(new Impl)
{
    d_->owner = this;
    d_->clock.start();
}

Scheduler::~Scheduler()
{
    if (d_->timer) {
        delete d_->timer.data();
    }
    delete d_;
}

Scheduler::Id Scheduler::after(double seconds, std::function<void()> call)
{
    if (!(seconds > 0)) {
        seconds = 0;  // also for NaN
    }
    const Id id = d_->nextId++;
    const Impl::Key key{d_->now() + seconds, d_->nextSeq++};
    d_->calls.emplace(key, Impl::Entry{id, std::move(call)});
    d_->keys.emplace(id, key);
    d_->arm();
    return id;
}

void Scheduler::cancel(Id id)
{
    auto it = d_->keys.find(id);
    if (it == d_->keys.end()) {
        return;
    }
    // Moved out first: destroying the call may cancel others.
    auto node = d_->calls.extract(it->second);
    d_->keys.erase(it);
    d_->arm();
}

size_t Scheduler::pending() const
{
    return d_->calls.size();
}

void Scheduler::setManual(bool manual)
{
    if (manual == d_->manual) {
        return;
    }
    if (manual) {
        d_->manualNow = d_->realNow();
        d_->manual = true;
    } else {
        d_->manual = false;
        d_->offset = d_->manualNow;
        d_->clock.restart();
    }
    d_->arm();
}

bool Scheduler::isManual() const
{
    return d_->manual;
}

constexpr double kTimeSlack = 1e-9;

void Scheduler::advance(double seconds)
{
    if (!d_->manual) {
        return;
    }
    const double target = d_->manualNow + std::max(0.0, seconds);
    // Due times are sums of delays: a call due "exactly" at the target may
    // lie a rounding error beyond it, and still falls within the span.
    const double reach = target + kTimeSlack;
    Impl::Key key;
    Impl::Entry entry;
    while (d_->manual && d_->takeDue(reach, &key, &entry)) {
        d_->manualNow = std::max(d_->manualNow, key.due);
        if (entry.call) {
            entry.call();
        }
    }
    if (d_->manual) {
        d_->manualNow = std::max(d_->manualNow, target);
    }
}

void Scheduler::runAll(double maxSeconds)
{
    if (!d_->manual) {
        return;
    }
    const double limit = d_->manualNow + std::max(0.0, maxSeconds);
    while (d_->manual && !d_->calls.empty()) {
        const double due = d_->calls.begin()->first.due;
        if (due > limit + kTimeSlack) {
            break;
        }
        advance(std::max(0.0, due - d_->manualNow));
    }
}

double Scheduler::now() const
{
    return d_->now();
}

void Scheduler::clear()
{
    // Destroyed outside the maps: a call's captures may schedule or cancel.
    std::map<Impl::Key, Impl::Entry> dropped;
    dropped.swap(d_->calls);
    d_->keys.clear();
    d_->arm();
    dropped.clear();
}

}  // namespace foundation
