// Container templates of the engine and the one-word pointer holder.
#pragma once
#include "foundation/oz.h"

// Shows the null-reference stop box; used by ozPointer::checked_get.
void report_null_reference(const char* file, int line);

// One word holding an object's address, or none.
template <class T>
class ozPointer {
public:
    ozPointer() = default;
    T* get() const { return pointer_; }
    void set(T* pointer) { pointer_ = pointer; }
    void clear() { pointer_ = nullptr; }
    bool is_set() const { return pointer_ != nullptr; }
    // The address; a stop box first when none is held.
    T* checked_get(const char* file = "?", int line = 0) const {
        if (!pointer_) report_null_reference(file, line);
        return pointer_;
    }

private:
    T* pointer_ = nullptr;
};
