#include "platform/ozSysThread.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/ozSysWindow.h"

struct ozSysThread::Impl {
    std::thread thread;
    std::atomic<bool> running{false};
};

ozSysThread::ozSysThread() : impl_(std::make_unique<Impl>()) {}

ozSysThread::~ozSysThread() { join(); }

bool ozSysThread::start(std::function<void()> body) {
    if (impl_->thread.joinable()) return false;
    // The worker draws on the window (the loading screen): it gets it now
    // rather than at the main thread's next drawing call.
    oz_sys_hand_over_windows();
    impl_->running = true;
    try {
        impl_->thread = std::thread([this, body = std::move(body)] {
            body();
            impl_->running = false;
        });
    } catch (const std::system_error&) {
        impl_->running = false;
        return false;
    }
    return true;
}

void ozSysThread::join() {
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool ozSysThread::running() const { return impl_->running; }
