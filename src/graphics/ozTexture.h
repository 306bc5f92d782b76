// Textures: named image files loaded into the device only while somebody
// uses them. Every user enters a texture when it starts to draw with it and
// leaves it when done; the first entry loads the file, the last leave
// releases it. Loaded textures are released when the device is lost and
// loaded again after the reset (through the easel). How many may be loaded
// at once is bounded by the configuration's texture limit.
//
//   ozTexture sky("@sky", 256, "texture\\sky.png");   // found under the data roots
//   if (sky.enter(0) == oz_ok) {                       // loads on the first entry
//       sky.update();                                   // binds it for the next draws
//       ...
//       sky.leave();                                    // the last leave releases it
//   }
#pragma once
#include <cstdint>

#include "foundation/oz.h"
#include "foundation/oz_File.h"
#include "foundation/oz_Temp.h"
#include "graphics/ozDraw.h"

class ozTexture : public ozStoreable, public ozPaint {
public:
    // An empty texture, registered with the easel; record readers scan a
    // line into it.
    ozTexture();
    // Resolves the file under the data roots; when it is not found the
    // texture is reported and stays empty (and unregistered).
    ozTexture(const char* name, int32_t number, const char* file);
    ~ozTexture() override;
    ozTexture(const ozTexture&) = delete;
    // Copies name, number and file (as assign); the loaded state stays.
    ozTexture& operator=(const ozTexture& other);
    ozTexture& operator=(ozTexture&& other) { return *this = static_cast<const ozTexture&>(other); }

    // "texture:\t%s\t%d\t%s\n" for line 0; the empty text for any other.
    const char* format(int index) override;
    // Exactly name, number and file: "@ok"; otherwise reported, reset and
    // "@ng".
    ozResult scan(const char* line) override;
    ozResult print(char* out) override;
    ozResult save(ozHandle& handle) { return print_record(handle); }

    // Reset, then name, number and file of the other (not its loaded state).
    void assign(const ozTexture& other);
    // Name and file cleared and the state reset, nothing released.
    void clear();

    // Counted acquisition; the word is not read (visibles pass their flags).
    ozResult enter(uint32_t word);
    ozResult leave();
    // Binds the texture to stage 0 for the next draws (no device call when
    // it is bound already).
    ozResult update();
    bool is_active() const { return texture_ && number_ != 0 && access_count_ != 0; }
    bool is_loaded() const { return texture_ != nullptr; }

    // The easel's restore function: flag 1 releases a loaded texture, flag 0
    // loads it again, the access count kept.
    static ozResult full(void* texture, int32_t flag);

    const char* name_text() const { return name.text(); }
    int32_t number() const { return number_; }
    int32_t access_count() const { return access_count_; }
    ozSysTexture* device_texture() const { return texture_; }

    // Links of the chains it stands in: the mission's texture list uses
    // `link`; the relation joint is kept for the owners.
    ozJoint joint;
    ozLinkNode link;
    ozName name;
    ozFilenameName file;

protected:
    ozResult load();
    ozResult release();
    void reset();
    void register_with_easel();
    void set_number(int32_t number) { number_ = number; }

private:
    int32_t number_ = 0;
    ozSysTexture* texture_ = nullptr;
    int32_t access_count_ = 0;
    bool registered_ = false;
    // The file could not be loaded, and that was reported: a texture its
    // users share is reported once, not by each entry that fails again, nor
    // by the leaves of users whose entry failed. A new file clears it.
    bool load_reported_ = false;
};

// The mission's (or a menu's) texture list.
class ozTextureLink : public ozLink<ozTexture> {
public:
    ozTextureLink() : ozClass(ozk_texture), ozLink<ozTexture>(ozk_texture) {}
    // The first texture of that name, or none. Users enter what they find
    // and give it back with ozTexture::leave.
    ozTexture* find_texture(const char* name) const { return find(name); }
};
