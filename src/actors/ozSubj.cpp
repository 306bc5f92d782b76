// Subjects: the subject file, setup, enter and leave, the relation chain;
// the subject manager's start, end and queries.
#include "actors/ozSubj.h"

#include "actors/ozArms.h"

#include "audio/ozAudio.h"
#include "foundation/ozGlobal.h"
#include "graphics/ozEffect.h"

namespace {
const char kSource[] = "src\\ozSubj";

// Burst kinds of a destroyed subject leaving play.
constexpr int32_t kWreckBurst = 2;
constexpr int32_t kDebrisBurst = 8;
constexpr int32_t kBurstMiddleSound = 1;
}  // namespace

// ---------------------------------------------------------------------------
// Trigger names

const char* ozTriggerName::format(int) { return "\t%s\n"; }

ozResult ozTriggerName::scan(const char* line) {
    char word[64];
    // One word is taken, so a row "ENTER TARGETS" would yield "ENTER".
    if (scan_fields(line, " %s", word) != 1) return oz_unknown;
    set(word);
    return oz_ok;
}

ozResult ozTriggerName::print(char* out) {
    if (!is_set()) return oz_ng;
    return print_fields(out, oz_line_size, format(0), text());
}

// ---------------------------------------------------------------------------
// Subject file

ozSubject::ozSubject(ozHandle& handle, const char* path_text) : ozClass(ozk_subject), path(path_text) {
    // The members are brought to a known state first, because a failed scan() leaves the subject
    // as it stands here.
    clear();
    logic_ = nullptr;
    serial_ = 0;
    string_copy(file_name_, handle.text(), sizeof file_name_);
    // The constructor cannot return a result, so a serial still at 0 is the sign of a faulty file.
    // A number is used up just by a subject that was read well.
    if (scan(handle) == oz_ok) serial_ = g_controll.next_subject++;
}

ozSubject::~ozSubject() {
    // Out of the chain it joined, and every body attached to it let go.
    active.release_chains();
    logic_ = nullptr;
    serial_ = 0;
}

ozResult ozSubject::scan(ozHandle& handle) {
    // Each line goes to the first record that matches it, so the records may come in any order.
    // Results of the single records are not checked; what decides the outcome is the name, tested
    // after the last line.
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        if (name.match(line) == oz_ok) {
            name.scan(line);
            continue;
        }
        if (flag.match(line) == oz_ok) {
            flag.scan(line);
            continue;
        }
        if (start_position.match(line) == oz_ok) {
            start_position.scan(line);
            continue;
        }
        if (path.match(line) == oz_ok) {
            path.scan(line);
            continue;
        }
        if (trigger_names.match(line) == oz_ok) {
            // The rows follow the header; when the array cannot be read,
            // the line it stopped at goes on to the records below.
            if (trigger_names.scan(handle) == oz_ok) continue;
            line = ozHandle::line_buffer();
        }
        // Tried last, for the records that need no special handling. The result is ignored, so a
        // line that fits none of them is skipped.
        try_scan_first(line, {&logic_name, &relation_name, &object_name, &texture_name, &color});
    }
    if (!name.is_set()) {
        report_error(kSource, __LINE__, "ozSubject:名称が未設定です。");
        return oz_ng;
    }
    // The subject being read must not be in the manager's list yet, or it would find itself here
    // and be refused. Hence it is built first and appended afterwards.
    if (g_subject.find(name.text())) {
        report_errorf(kSource, __LINE__, "ozSubject:ファイル(%s)の名称(%s)が重複しています。", handle.file(),
                      name.text());
        return oz_ng;
    }
    return oz_ok;
}

ozResult ozSubject::print(ozHandle& handle) {
    if (!handle.is_open()) return oz_ng;
    // After the first failure the remaining records are skipped, but those already written stay in
    // the file. Whatever the error was, the caller gets oz_ng.
    ozResult r = name.save(handle);
    if (r == oz_ok) r = flag.save(handle);
    if (r == oz_ok) r = start_position.save(handle);
    if (r == oz_ok) r = path.save(handle);
    if (r == oz_ok) r = trigger_names.print(handle);
    for (ozNameRecord* record : {static_cast<ozNameRecord*>(&logic_name), static_cast<ozNameRecord*>(&relation_name),
                                 static_cast<ozNameRecord*>(&object_name), static_cast<ozNameRecord*>(&texture_name)})
        if (r == oz_ok) r = record->save(handle);
    if (r == oz_ok) r = color.print_record(handle);
    return r == oz_ok ? oz_ok : oz_ng;
}

// ---------------------------------------------------------------------------
// Mission life

ozResult ozSubject::setup(ozTriggerLink*, ozLogicLink* logics, ozObjectLink* objects, ozTextureLink* textures) {
    // The logic, object and texture are named by the subject file.
    const ozReportPlace place(file_name_);
    // A name starting with '@' is not looked up, and logic_ keeps its value, null for a newly
    // built subject. A missing logic list is reported like a logic that was not found.
    if (logic_name.is_set() && logic_name.text()[0] != '@') {
        logic_ = logics ? logics->find(logic_name.text()) : nullptr;
        if (!logic_) {
            report_errorf(kSource, __LINE__, "ロジック(%s)がみつかりません。", logic_name.text());
            return oz_unknown;
        }
    }
    // A subject without an object name is valid: setup succeeds and its active body is left
    // without one.
    if (object_name.is_set()) {
        const ozResult r = active.setup(name.text(), objects, object_name.text(), textures, texture_name.or_none());
        if (r != oz_ok) return r;
    }
    return oz_ok;
}

ozResult ozSubject::setdown() { return active.setdown(); }

// The entered bit is set last, after the body is in the world and the relation is resolved. Until
// then is_entered() is false and position() still gives the starting position, so a failure on the
// way leaves the subject out of play.
ozResult ozSubject::enter(int32_t start, const ozPosition& at) {
    if (is_entered()) return oz_holiday;
    reset();
    ozResult r = active.enter(start, flag.get(), at, color);
    if (r != oz_ok) return r;
    r = resolve_relation();
    if (r != oz_ok) {
        // The body does not stay in the world without its subject in play.
        active.leave(name.text());
        return r;
    }
    flag.set(oz_subject_entered);
    return oz_ok;
}

ozResult ozSubject::leave() {
    // Logged before the test, so a call for a subject that is not in play shows up in the log too.
    log_located(kSource, __LINE__, format_message("ozSubject::leave():%s", oz_text(name.text())));
    log();
    if (!is_entered()) return oz_unknown;
    // Bursts and sound are requested while the body still has its place, before active.leave(). A
    // subject without category, or one leaving undamaged or merely damaged, goes without them. The
    // wreck burst scales with the body, so a burst_size() of 15 requests 30, while the debris
    // burst uses a fixed 40.
    if (category() != 0 && active.is_down()) {
        const ozXyz& at = active.position.posture.location;
        g_effect.bursts.request(kWreckBurst, at, 2.0f * active.burst_size());
        g_effect.bursts.request(kDebrisBurst, at, 40.0f);
        g_audio.play(1, kBurstMiddleSound);
    }
    active.leave(name.text());
    // Undoes the link that resolve_relation() made on entering, so that the next enter() can join
    // a chain afresh.
    active.joint.unlink();
    // Clears the entered bit alone; category and the other bits stay for the next entry.
    flag.mask(~oz_subject_entered);
    return oz_ok;
}

ozResult ozSubject::resolve_relation() {
    if (!relation_name.is_set()) return oz_ok;
    const char* relation = relation_name.text();
    // "@self" stands for the player, so it resolves just when the mission was started with a self
    // name. Any other name is searched among the manager's subjects. This method does not test
    // whether the head is in play.
    ozSubject* head = string_compare(relation, "@self") == 0 ? g_subject.player() : g_subject.find(relation);
    if (!head) {
        report_errorf(kSource, __LINE__, "リレーションの対象(%s)がみつかりません。", relation);
        return oz_ng;
    }
    // Joins this body to the chain kept by the head's body; the error case above makes enter()
    // take the body out again.
    return active.joint.ring(&head->active.chain);
}

// The reference changes its object when the subject enters or leaves, so fetch it again rather
// than keeping it across those calls.
const ozPosition& ozSubject::position() const { return is_entered() ? active.position : start_position; }

float ozSubject::object_life() const {
    const ozObject* object = active.object();
    // Read from the object's data, not from the body, so damage taken in play does not show here;
    // life() gives the current value.
    return object ? object->aircraft.life.get() : 0.0f;
}

bool ozSubject::is_locking(const ozAviate* body) const {
    // A body without armaments locks nothing, and the test keeps the null pointer from being used.
    return active.armaments && active.armaments->is_locking(body) != 0;
}

// ---------------------------------------------------------------------------
// Subject manager

ozSubjectMaterial::ozSubjectMaterial() : ozClass(ozk_subject_material) {
    log_located(kSource, __LINE__, "subject start");
}

ozSubjectMaterial::~ozSubjectMaterial() {
    log_located(kSource, __LINE__, "subject end");
    release();
}

void ozSubjectMaterial::release() {
    // Cleared before the deletion, since player_ points at one of the subjects in the list. The
    // air data is not owned here and is just let go.
    player_ = nullptr;
    air_ = nullptr;
    subjects.release_all();
}

ozSubject* ozSubjectMaterial::find_by_flag(uint32_t bits) const {
    // One shared bit is enough: 0x801 finds a subject that has 0x800 alone. The earliest in list
    // order wins, and bits of 0 find nothing.
    for (ozSubject* s = subjects.first(); s; s = ozSubjectLink::next_of(s))
        if (s->flag.get() & bits) return s;
    return nullptr;
}

ozResult ozSubjectMaterial::start(const char* self, const ozAirData* air, ozTextureLink* textures,
                                  ozStencilLink* stencils, const ozEffectArgument& argument) {
    log_located(kSource, __LINE__, "subject start");
    // Checked before anything is changed, so a mission without a gaze subject leaves the player
    // and the air data as they were.
    ozSubject* gaze = find_by_flag(oz_subject_gaze);
    if (!gaze) {
        report_error(kSource, __LINE__, "注視点が設定されたsubjectがありません。");
        return oz_ng;
    }
    air_ = air;
    // Without a self name the mission runs with no player: lock_state() then answers oz_ng, and
    // is_target() and is_detected() answer 0.
    if (!self) {
        player_ = nullptr;
        return g_active.start(nullptr, &gaze->active, air, textures, stencils, argument);
    }
    player_ = find(self);
    if (!player_) {
        report_errorf(kSource, __LINE__, "自機に存在しないsubject(%s)が指定されています。", self);
        return oz_ng;
    }
    return g_active.start(&player_->active, &gaze->active, air, textures, stencils, argument);
}

ozResult ozSubjectMaterial::end() {
    // The active module was started with pointers to bodies inside the subjects, so its end steps
    // run first and the subjects are deleted last. An early return keeps the subjects, and
    // release() can still delete them.
    ozResult r = g_active.end1();
    if (r != oz_ok) return r;
    for (ozSubject* s = subjects.first(); s; s = ozSubjectLink::next_of(s)) {
        r = s->leave();
        // leave() answers oz_unknown for a subject that is not in play, so this result goes
        // through oz_failed() instead of being compared with oz_ok like the steps around it.
        if (oz_failed(r)) return r;
    }
    r = g_active.end2();
    if (r != oz_ok) return r;
    g_active.end3();
    subjects.release_all();
    player_ = nullptr;
    air_ = nullptr;
    log_located(kSource, __LINE__, "subject end");
    return oz_ok;
}

ozResult ozSubjectMaterial::lock_state(const ozSubject* subject) const {
    if (!subject) {
        report_error(kSource, __LINE__, "subjectがNULL");
        return oz_ng;
    }
    if (!player_) {
        report_error(kSource, __LINE__, "selfがNULL");
        return oz_ng;
    }
    const ozAviate* body = &subject->active;
    for (const ozMemoEntry& entry : player_->entries) {
        // The first entry without a body ends the list. With entries A (locked), B (not locked)
        // and then an empty one, A gives oz_lock_locked, B gives oz_lock_listed and any other body
        // oz_holiday.
        if (!entry.body) break;
        if (entry.body == body) return entry.locked ? oz_lock_locked : oz_lock_listed;
    }
    return oz_holiday;
}

ozVisible* ozSubjectMaterial::find_visible(const char* subject_name, const char* visible_name) const {
    const ozSubject* subject = find(subject_name);
    return subject ? subject->active.find_visible(visible_name) : nullptr;
}

int32_t ozSubjectMaterial::is_target(const ozSubject* subject) const {
    // The player's target is a body, not a subject, so it is compared with the address of the
    // subject's active body.
    return player_ && subject && player_->target == &subject->active ? 1 : 0;
}

int32_t ozSubjectMaterial::is_detected(const ozSubject* subject) const {
    return player_ && subject && player_->enemy == &subject->active ? 1 : 0;
}
