// The air file of a mission: the air and mach factor tables and the air
// state they give a body at its altitude and speed.
#include <cmath>

#include "foundation/ozAircraft.h"

namespace {
const char kSource[] = "src\\ozAircraft";

float mix(float f, float p, float q) { return float((1.0 - double(f)) * double(p) + double(f) * double(q)); }
}  // namespace

// ---- rows ----

const char* ozAirFactor::format(int) { return "\t%f %f %f\n"; }

void ozAirFactor::derive() {
    if (a < 0.01f) a = 0.01f;
    if (b < 0.01f) b = 0.01f;
    a2 = float(double(a) * double(a));
    b2 = float(double(b) * double(b));
    ratio = float(double(a2) / double(b2));
    inverse_sound = float(0.0029411765 / (double(a) * double(b)));
}

ozResult ozAirFactor::scan(const char* line) {
    if (line) scan_fields(line, format(0), a, b, c);
    derive();
    return oz_ok;
}

ozResult ozAirFactor::print(char* out) { return print_fields(out, oz_line_size, format(0), a, b, c); }

const char* ozMachFactor::format(int) { return "\t%f %f\n"; }

ozResult ozMachFactor::scan(const char* line) {
    if (line) scan_fields(line, format(0), m1, m2);
    return oz_ok;
}

ozResult ozMachFactor::print(char* out) { return print_fields(out, oz_line_size, format(0), m1, m2); }

// ---- tables ----

template <class Row>
ozResult ozFactorArray<Row>::scan_header(const char* line) {
    if (this->elements_) return oz_ng;
    int32_t count = 0;
    float key = 0.0f, width = 0.0f;
    if (scan_fields(line, this->format(0), count, key, width) != 3) return oz_unknown;
    // A step of 0 gives no position between two rows, and a negative count
    // no rows at all.
    if (count < 0 || (count > 1 && width == 0.0f)) {
        format_message("factorの書式異常(%d,%f):%s", int(count), double(width), line);
        report_error(kSource, __LINE__, message_buffer());
        return oz_unknown;
    }
    this->count_ = count;
    rows = count;
    first = key;
    step = width;
    reciprocal = width != 0.0f ? float(1.0 / double(width)) : 0.0f;
    return oz_ok;
}

template <class Row>
ozResult ozFactorArray<Row>::print_header(char* buffer) {
    const ozResult printed = print_fields(buffer, oz_line_size, this->format(0), this->count_, first, step);
    return printed == oz_ok ? oz_ok : oz_ng;
}

template <class Row>
const Row& ozFactorArray<Row>::row(int32_t i) const {
    static const Row kDefault;
    return this->elements_ && i >= 0 && i < this->count_ ? this->elements_[i] : kDefault;
}

template <class Row>
void ozFactorArray<Row>::lookup(float key, Row& out) const {
    // A table cut short still has the rows its header gives: the ones
    // not read are default rows.
    const int32_t held = this->elements_ ? this->count_ : 0;
    const int32_t n = rows > held ? rows : held;
    if (n < 1) {
        out = Row();
        return;
    }
    if (n == 1) {
        out = row(0);
        return;
    }
    const float t = float((double(key) - double(first)) * double(reciprocal));
    int32_t i = 0;
    if (t >= float(n)) {
        i = n - 1;
    } else if (t > 0.0f) {
        i = int32_t(t);
    }
    // i stays 0 below the first key (and for a key that is not a number).
    const int32_t j = i + 1 < n ? i + 1 : n - 1;
    const Row& p = row(i);
    if (i == j) {
        out = p;
        return;
    }
    const Row& q = row(j);
    const float f = float(double(t) - double(i));
    if constexpr (std::is_same_v<Row, ozAirFactor>) {
        out.a = mix(f, p.a, q.a);
        out.b = mix(f, p.b, q.b);
        out.c = mix(f, p.c, q.c);
        out.a2 = mix(f, p.a2, q.a2);
        out.b2 = mix(f, p.b2, q.b2);
        out.ratio = mix(f, p.ratio, q.ratio);
        out.inverse_sound = mix(f, p.inverse_sound, q.inverse_sound);
    } else {
        out.m1 = mix(f, p.m1, q.m1);
        out.m2 = mix(f, p.m2, q.m2);
    }
}

template class ozFactorArray<ozAirFactor>;
template class ozFactorArray<ozMachFactor>;

// ---- air data ----

ozResult ozAirData::load(ozHandle& handle) {
    bool air = false, mach = false;
    while (handle.read() == oz_ok) {
        const ozResult r = air_factors.scan(handle);
        if (r == oz_ok) air = true;
        if (r != oz_unknown) continue;
        if (mach_factors.scan(handle) == oz_ok) mach = true;
    }
    // A table that is missing or cut short answers its default rows where
    // it has none: the bodies fly on them, and the file is named.
    if (!air)
        report_errorf(kSource, __LINE__, "大気データのファイル(%s)のair_factor_array:の表がないか欠けています",
                      handle.text());
    if (!mach)
        report_errorf(kSource, __LINE__, "大気データのファイル(%s)のmach_factor_array:の表がないか欠けています",
                      handle.text());
    return oz_ok;
}

ozResult ozAirData::save(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    if (air_factors.save(handle) != oz_ok) return oz_ng;
    if (mach_factors.save(handle) != oz_ok) return oz_ng;
    return oz_ok;
}

ozResult ozAirData::compute(ozAir& air, float altitude, float speed) const {
    ozAirFactor r;
    air_factors.lookup(altitude, r);
    air.mach = float(double(speed) * double(r.inverse_sound));
    ozMachFactor q;
    mach_factors.lookup(air.mach, q);
    air.lift_factor = float(double(r.a2) * double(air.mach) * double(q.m1));
    air.drag_factor = float(double(r.ratio) * double(air.mach) * double(q.m2));
    air.engine_air = float(double(r.a2) + double(air.lift_factor));
    return oz_ok;
}

ozResult ozAirData::compute(ozAir& air, const ozAirData* tables, float altitude, float speed) {
    if (!tables) return oz_unknown;
    return tables->compute(air, altitude, speed);
}
