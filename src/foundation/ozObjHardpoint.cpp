// Weapon stations: the station lines and the check against the armaments.
#include <new>

#include "foundation/ozObj.h"

namespace {
// Turns station lines into weapon stations and back, and ties each station to its armament. scan
// clears the station, reads its line, supplies defaults for omitted trailing fields and takes the
// kind from the keyword. check_arsenal later sorts the array, sets the counts and the pointers to
// the first gun and missile, and looks up each weapon by name. A freshly scanned station has no
// armament, so its texture names are null until that lookup.
const char kSource[] = "src\\ozObj";
}

ozHardpoint& ozHardpoint::operator=(const ozHardpoint& other) {
    if (this == &other) return *this;
    ozPylon::operator=(other);
    kind_ = other.kind_;
    string_copy(weapon_, other.weapon_, sizeof weapon_);
    count_ = other.count_;
    // Only the pointer is copied, so both stations refer to the same armament object.
    armament_ = other.armament_;
    name_index_ = other.name_index_;
    trail_index_ = other.trail_index_;
    smoke_index_ = other.smoke_index_;
    return *this;
}

const char* ozHardpoint::format(int) {
    return "\t%s\t%f %f %f\t%s %d\t%f %f\t%f %f %f\n";
}

void ozHardpoint::reset() {
    kind_ = ozk_default;
    weapon_[0] = 0;
    count_ = 0;
    armament_ = nullptr;
    name_index_ = trail_index_ = smoke_index_ = -1;
}

ozResult ozHardpoint::scan(const char* line) {
    reset();
    char keyword[256] = {};
    float first = 0.0f, cone_value = 1.0f;
    ozXyz towards(0.0f, 0.0f, 1.0f);
    // Position, weapon and count go straight into the station, the rest through locals, so a
    // refused line can leave the former changed while the kind stays default.
    const int n = scan_fields(line, format(0), keyword, position.x, position.y, position.z, weapon_, count_, first,
                              cone_value, towards.x, towards.y, towards.z);
    // Six fields are the keyword, position, weapon and count; the seventh is first_value, the
    // eighth the cone, and the last three the direction. Counts of 9 or 10 mean a partial
    // direction and are refused.
    switch (n) {
        case 6:
            first = 0.0f;
            // Exactly 1.0 is what is_aimed takes as not aiming, so a line without a cone gives a
            // fixed station.
            cone_value = 1.0f;
            towards = ozXyz(0.0f, 0.0f, 1.0f);
            break;
        case 7:
            cone_value = 1.0f;
            towards = ozXyz(0.0f, 0.0f, 1.0f);
            break;
        case 8:
            towards = ozXyz(0.0f, 0.0f, 1.0f);
            break;
        case 11:
            break;
        default:
            format_message("ハードポイントのフォーマット(%s)が不正です", oz_text(line));
            report_error(kSource, __LINE__, message_buffer());
            return oz_unknown;
    }
    // Rounds beyond the limit would overflow once the difficulty's load
    // factor multiplies them.
    if (count_ < 0 || count_ > oz_station_count_limit) {
        // At the limit the product is 65535 * 10000 = 655350000, which still fits an int32_t.
        format_message("ハードポイントの数(%d)が範囲(0..%d)外です:%s", int(count_), int(oz_station_count_limit),
                       oz_text(line));
        report_error(kSource, __LINE__, message_buffer());
        // The scan has already stored the refused number, so it is cleared here.
        count_ = 0;
        return oz_unknown;
    }
    first_value = first;
    cone = cone_value;
    direction.assign(towards);
    kind_ = kind_of(keyword);
    return oz_ok;
}

ozResult ozHardpoint::print(char* out) {
    if (!weapon_[0]) return oz_unknown;
    const ozResult printed =
        print_fields(out, oz_line_size, format(0), kind_name(kind_), position.x, position.y, position.z, weapon_,
                     count_, first_value, cone, direction.x, direction.y, direction.z);
    return printed == oz_ok ? oz_ok : oz_unknown;
}

int32_t ozHardpoint::kind_of(const char* keyword) {
    if (!keyword || keyword[0] != '@') return ozk_default;
    // Only the character after the "@" decides, and case matters: "@gun" and "@g1" are both guns,
    // "@Gun" is not.
    switch (keyword[1]) {
        case 'g':
            return ozk_gun;
        case 'p':
            return ozk_primary;
        case 's':
            return ozk_secondary;
        case 't':
            return ozk_thirdly;
        default:
            return ozk_default;
    }
}

const char* ozHardpoint::kind_name(int32_t kind) {
    switch (kind) {
        case ozk_gun:
            return "@gun";
        case ozk_primary:
            return "@primary";
        case ozk_secondary:
            return "@secondary";
        case ozk_thirdly:
            return "@thirdly";
        default:
            // Its second character is 'u', so kind_of reads it back as the default kind.
            return "@unknown_hardpoint";
    }
}

const char* ozHardpoint::trail_texture_name() const {
    // Null covers both a station not yet armed and an armament without the name.
    if (!armament_ || !armament_->constants.trail_texture_name.is_set()) return nullptr;
    return armament_->constants.trail_texture_name.text();
}

const char* ozHardpoint::smoke_texture_name() const {
    if (!armament_ || !armament_->constants.smoke_texture_name.is_set()) return nullptr;
    return armament_->constants.smoke_texture_name.text();
}

bool ozHardpointArray::any_aimed() const {
    for (int32_t k = 0; k < count_; ++k)
        if (elements_[k].is_aimed()) return true;
    return false;
}

ozResult ozHardpointArray::check_arsenal(ozObjectLink* armaments) {
    // Cleared first, so an empty array succeeds with zero counts and null pointers.
    gun_count_ = missile_count_ = 0;
    first_gun_ = first_missile_ = nullptr;
    if (count_ == 0 || !elements_) return oz_ok;
    for (int32_t k = 0; k < count_; ++k) {
        if (elements_[k].is_gun()) ++gun_count_;
        if (elements_[k].is_missile()) ++missile_count_;
    }
    // Guns first, then the missile stations, then any others, each group in
    // file order.
    ozHardpoint* ordered = new (std::nothrow) ozHardpoint[size_t(count_)];
    if (!ordered) return oz_unknown;
    // No kind is both gun and missile, so the three passes place each station exactly once. File
    // order missile A, gun B, missile C, gun D becomes B, D, A, C.
    int32_t n = 0;
    for (int32_t k = 0; k < count_; ++k)
        if (elements_[k].is_gun()) ordered[n++] = elements_[k];
    for (int32_t k = 0; k < count_; ++k)
        if (elements_[k].is_missile()) ordered[n++] = elements_[k];
    for (int32_t k = 0; k < count_; ++k)
        if (!elements_[k].is_gun() && !elements_[k].is_missile()) ordered[n++] = elements_[k];
    for (int32_t k = 0; k < count_; ++k) elements_[k] = ordered[k];
    delete[] ordered;

    // A station of any other kind makes the totals differ. The array is already reordered by then,
    // but no armament has been assigned and both pointers are null.
    if (gun_count_ + missile_count_ != count_) {
        report_errorf(kSource, __LINE__, "ハードポイントの総数が不正です(%d!=%d)", int(gun_count_ + missile_count_),
                      int(count_));
        return oz_unknown;
    }
    if (gun_count_ > 0) first_gun_ = elements_;
    // The missiles start right after the guns, at index 2 for two guns. Both pointers point into
    // the array, so they hold only while its storage and order stay unchanged.
    if (missile_count_ > 0) first_missile_ = elements_ + gun_count_;
    for (int32_t k = 0; k < count_; ++k) {
        ozHardpoint& station = elements_[k];
        // Without a list each lookup counts as not found. The first failure ends the check, and
        // stations before it keep the armament they were given.
        ozObject* armament = armaments ? armaments->find(station.name()) : nullptr;
        if (!armament) {
            report_errorf(kSource, __LINE__, "兵装(%s):実装されていません", station.name());
            return oz_unknown;
        }
        station.set_armament(armament);
    }
    return oz_ok;
}
