#include "ctl/place_threads.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The reports of every place in the order they were posted, and how many
// places are still at work.
class Mailbox {
public:
    explicit Mailbox(std::size_t working) : working_(working) {}

    void post(Report report) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back(std::move(report));
        }
        changed_.notify_one();
    }

    void placeEnded(const std::exception_ptr& failure) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --working_;
            if (failure && !failure_) failure_ = failure;
        }
        changed_.notify_one();
    }

    // The next report; false once every place has ended and none is left.
    bool next(Report& report) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !reports_.empty() || working_ == 0; });
        if (reports_.empty()) return false;
        report = std::move(reports_.front());
        reports_.pop_front();
        return true;
    }

    std::exception_ptr failure() {
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Report> reports_;
    std::size_t working_;
    std::exception_ptr failure_;
};

// One place's thread: a link of its own, traced through the mailbox.
void placeThread(const PlaceWork& places, std::size_t index, const Post& post, Mailbox& mailbox) {
    std::exception_ptr failure;
    try {
        Link link;
        if (places.opener) link.setOpener(places.opener(index));
        if (places.trace)
            link.setTraceHook([&post, &places](const TraceEvent& event) {
                post([&places, event] { places.trace(event); });
            });
        places.work(index, link, post);
    } catch (...) {
        failure = std::current_exception();
    }
    mailbox.placeEnded(failure);
}

}  // namespace

void runOnPlaces(const PlaceWork& places) {
    Mailbox mailbox(places.count);
    const Post post = [&mailbox](Report report) { mailbox.post(std::move(report)); };
    std::vector<std::thread> threads;
    threads.reserve(places.count);
    for (std::size_t index = 0; index < places.count; ++index) {
        // A thread the system refuses is a place that ended with that failure.
        try {
            threads.emplace_back(placeThread, std::cref(places), index, std::cref(post), std::ref(mailbox));
        } catch (const std::system_error&) {
            mailbox.placeEnded(std::current_exception());
        }
    }
    for (Report report; mailbox.next(report);) report();
    for (std::thread& thread : threads) thread.join();
    if (const std::exception_ptr failure = mailbox.failure()) std::rethrow_exception(failure);
}
