// Helpers for tests: capture the log, record message boxes, switch the
// development mode, install a manual clock.
#pragma once
#include <string>
#include <vector>

#include "platform/ozSysClock.h"
#include "platform/ozSysDialog.h"

// Opens the process log into a temporary file for the test's life and reads
// its lines back.
class ozTestLog {
public:
    ozTestLog();
    ~ozTestLog();
    ozTestLog(const ozTestLog&) = delete;
    ozTestLog& operator=(const ozTestLog&) = delete;
    // Every line written so far, without their line feeds.
    std::vector<std::string> lines();
    // The whole log text.
    std::string text();
    // True when some line contains the text.
    bool has(const std::string& part);

private:
    std::string name_;
};

// Records every message box for the test's life.
class ozTestDialog : public ozSysRecordedDialog {
public:
    ozTestDialog() { ozSysDialog::install(this); }
    ~ozTestDialog() override { ozSysDialog::install(nullptr); }
};

// Turns development mode on (or off) for the test's life.
class ozTestDevelop {
public:
    explicit ozTestDevelop(bool on = true);
    ~ozTestDevelop();

private:
    unsigned saved_;
};

// A manual clock installed for the test's life.
class ozTestClock : public ozSysManualClock {
public:
    explicit ozTestClock(uint32_t start = 1000) : ozSysManualClock(start) { ozSysClock::install(this); }
    ~ozTestClock() override { ozSysClock::install(nullptr); }
};

// A fresh scratch directory for the test, removed at its end; the working
// directory moves there while it lives.
class ozTestDirectory {
public:
    ozTestDirectory();
    ~ozTestDirectory();
    const std::string& path() const { return path_; }
    // Writes a file (relative to the directory), creating folders.
    void write(const std::string& name, const std::string& text);
    std::string read(const std::string& name);

private:
    std::string path_;
    std::string previous_;
};
