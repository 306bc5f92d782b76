// Message boxes and system error texts.
#pragma once
#include <string>
#include <vector>

class ozSysDialog {
public:
    enum class Icon { information, stop };

    virtual ~ozSysDialog() = default;
    // Shows a box with the caption and text (UTF-8) and waits until it is
    // closed, where a person can close it (see OZ_MSGBOX).
    virtual void message_box(const char* caption, const char* text, Icon icon) = 0;

    // The dialog in use: SDL boxes when a display is there, otherwise one
    // line "MessageBox[<caption>]: <text>" on stderr.
    static ozSysDialog& current();
    // Installs another dialog (tests); null restores the default. Not owned.
    static void install(ozSysDialog* dialog);

    // No person answers boxes and dialogs here: OZ_MSGBOX=stderr, CI set,
    // a video driver that shows nothing asked for, or no display named.
    static bool unattended();

    // The system's text for an error number (errno); empty when none.
    static std::string system_error_text(int code);
    // The calling thread's last error number.
    static int last_error();
};

// Writes the stderr line and returns at once.
class ozSysStderrDialog : public ozSysDialog {
public:
    void message_box(const char* caption, const char* text, Icon icon) override;
};

// Records every box for tests.
class ozSysRecordedDialog : public ozSysDialog {
public:
    struct Box {
        std::string caption;
        std::string text;
        Icon icon;
    };
    void message_box(const char* caption, const char* text, Icon icon) override {
        boxes.push_back({caption ? caption : "", text ? text : "", icon});
    }
    std::vector<Box> boxes;
};
