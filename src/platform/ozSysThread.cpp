#include "platform/ozSysThread.h"

#include <atomic>
#include <system_error>
#include <thread>

struct ozSysThread::Impl {
    std::thread thread;
    std::atomic<bool> running{false};
};

ozSysThread::ozSysThread() : impl_(std::make_unique<Impl>()) {}

ozSysThread::~ozSysThread() { join(); }

bool ozSysThread::start(std::function<void()> body) {
    if (impl_->thread.joinable()) return false;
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
