// The recording graphics system for tests: devices that draw nothing but log
// every call with its arguments and result, mirror every state, count the
// live textures and vertex buffers, fail chosen calls with chosen codes, and
// lose and regain the device on request. While a recorder lives it is the
// graphics system that ozSysGraphics::create hands out.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ozSysDevice.h"

class ozSysRecorder {
public:
    struct Call {
        std::string name;
        std::string arguments;
        ozSysCode result;
    };

    ozSysRecorder();
    // Devices must be gone before their recorder.
    ~ozSysRecorder();
    ozSysRecorder(const ozSysRecorder&) = delete;
    ozSysRecorder& operator=(const ozSysRecorder&) = delete;

    // Fails a call: from its nth next use on, `times` uses in a row answer
    // `code` without running. "create_system" makes ozSysGraphics::create
    // answer null; "create_device" counts each attempt of device creation.
    void inject(const std::string& call, ozSysCode code, int nth = 1, int times = 1);

    // The latest device loses itself / may be reset again.
    void lose();
    void regain();

    // The log: every call of every device and system, in order.
    const std::vector<Call>& calls() const { return calls_; }
    // "name(arguments)" of each call whose name is in `names` (all when empty).
    std::vector<std::string> trace(const std::vector<std::string>& names = {}) const;
    // How often a call was made.
    int count(const std::string& name) const;
    void clear_log() { calls_.clear(); }

    // The latest device created that still lives, or null.
    ozSysDevice* device() const { return device_; }
    int systems_created() const { return systems_; }
    int devices_created() const { return devices_; }
    int live_devices() const { return live_devices_; }
    int live_textures() const;
    int live_vertex_buffers() const;
    // Things the device would not have allowed, such as a reset while
    // textures or vertex buffers of the device are alive.
    const std::vector<std::string>& violations() const { return violations_; }

    // What the devices report.
    ozSysCaps caps{oz_caps_fog_range | oz_caps_w_buffer | oz_caps_w_fog | oz_caps_fog_table, 2048, 2048};
    ozSysDisplayMode mode{1024, 768, 60, oz_fmt_x8r8g8b8};

    // Internal, for the recording system and devices.
    ozSysCode take(const std::string& call);
    void log(const std::string& name, const std::string& arguments, ozSysCode result);
    void device_born(ozSysDevice* device, std::shared_ptr<ozSysDeviceLife> life);
    void device_died(ozSysDevice* device);
    void violation(const std::string& text) { violations_.push_back(text); }
    void system_made() { ++systems_; }

private:
    struct Fault {
        ozSysCode code;
        int skip;
        int times;
    };
    std::multimap<std::string, Fault> faults_;
    std::vector<Call> calls_;
    std::vector<std::shared_ptr<ozSysDeviceLife>> lives_;
    std::vector<std::string> violations_;
    ozSysDevice* device_ = nullptr;
    int systems_ = 0;
    int devices_ = 0;
    int live_devices_ = 0;
};
