// Threads of the engine: one worker besides the main thread (the loading screen).
#pragma once
#include <functional>
#include <memory>

class ozSysThread {
public:
    ozSysThread();
    ~ozSysThread();  // joins a thread still running
    ozSysThread(const ozSysThread&) = delete;
    ozSysThread& operator=(const ozSysThread&) = delete;

    // Starts the body on a new thread; false when a thread runs already or
    // the system refuses one.
    bool start(std::function<void()> body);
    // Waits for the thread to end; nothing when none was started.
    void join();
    bool running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
