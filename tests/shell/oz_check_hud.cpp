// Checks the HUD's read-outs of a run's last mission frame against the
// player's flying body in that frame. The run's trace (OZ_TRACE) holds each
// text gauge as drawn ("gauge <id> <text>"); the mission log holds the
// body's state as it left play ("aviate-report[<name>]" and its
// "aircraft-report:"). A mission that was aborted stood still from its last
// frame to its end, so the last texts and the report describe one frame.
// Exit 0 when every read-out agrees, 1 when one does not, 2 when a file
// cannot be read or lacks what is compared.
//   oz_check_hud trace.txt mission.log [player name]
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// The ids of the HUD's text gauges.
constexpr int kAltitude = 418, kSpeed = 417, kGravity = 435, kX = 436, kY = 437, kZ = 438, kTime = 439;

struct Body {
    double c[3] = {}, d[3] = {}, forward[3] = {}, height = 0, speed = 0, lift = 0;
};

std::string read_file(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// The numbers in "<key>(a,b,c)" from the position on; false when missing.
bool numbers(const std::string& text, size_t from, const std::string& key, double* out, int count) {
    const size_t at = text.find("\n" + key + "(", from);
    if (at == std::string::npos) return false;
    const char* p = text.c_str() + at + key.size() + 2;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        out[i] = std::strtod(p, &end);
        if (end == p) return false;
        p = *end == ',' ? end + 1 : end;
    }
    return true;
}

// The state the body's report gave as it left play.
bool find_body(const std::string& log, const std::string& name, Body* body) {
    const size_t at = log.rfind("aviate-report[" + name + "]");
    if (at == std::string::npos) return false;
    // c: the location, d: the velocity, the first s: the nose, a: the
    // height above the ground, f: throttle, thrust, speed, lift, side force.
    double f[5] = {};
    const bool whole = numbers(log, at, "c", body->c, 3) && numbers(log, at, "d", body->d, 3) &&
                       numbers(log, at, "s", body->forward, 3) && numbers(log, at, "a", &body->height, 1) &&
                       numbers(log, at, "f", f, 5);
    body->speed = f[2];
    body->lift = f[3];
    return whole;
}

// The number after the first blank or keyword of a read-out ("@speed  745",
// "DST 1228", "G  3.949"); NaN when there is none.
double number_of(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const char* start = text.c_str() + i;
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    return end == start ? std::nan("") : v;
}

int failures = 0;

void check(const char* what, const std::string& shown, double low, double high, double body) {
    const double v = number_of(shown);
    const bool ok = v >= low && v <= high;
    std::printf("%-9s shown \"%s\", the body's %.3f gives %g .. %g%s\n", what, shown.c_str(), body, low, high,
                ok ? "" : "  <-- differs");
    if (!ok) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s trace.txt mission.log [player name]\n", argv[0]);
        return 2;
    }
    const std::string trace = read_file(argv[1]), log = read_file(argv[2]);
    const std::string player = argc > 3 ? argv[3] : "PLAYER";
    // The last text of every gauge: the texts of the mission's last frame.
    std::map<int, std::string> shown;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        int id = 0, used = 0;
        if (std::sscanf(line.c_str(), "gauge %d %n", &id, &used) == 1 && used > 0) shown[id] = line.substr(used);
    }
    Body body;
    if (!find_body(log, player, &body)) {
        std::fprintf(stderr, "no whole report of %s in %s\n", player.c_str(), argv[2]);
        return 2;
    }
    for (int id : {kAltitude, kSpeed, kGravity, kX, kY, kZ, kTime}) {
        if (!shown.count(id)) {
            std::fprintf(stderr, "no text of gauge %d in %s\n", id, argv[1]);
            return 2;
        }
    }

    // Speed in km/h and the height above the ground, cut to whole numbers.
    const double kmh = double(float(body.speed * double(3.6f)));
    check("speed", shown[kSpeed], std::trunc(kmh) - 1, std::trunc(kmh) + 1, kmh);
    check("altitude", shown[kAltitude], std::trunc(body.height) - 1, std::trunc(body.height) + 1, body.height);
    // The load along the flight path: the lift's load factor times the
    // cosine between the nose and the velocity, shown to two decimals.
    const double v = std::sqrt(body.d[0] * body.d[0] + body.d[1] * body.d[1] + body.d[2] * body.d[2]);
    const double along = v > 0 ? (body.forward[0] * body.d[0] + body.forward[1] * body.d[1] +
                                  body.forward[2] * body.d[2]) / v : 0.0;
    const double load = body.lift * 3.2 * along;
    check("load", shown[kGravity], load - 0.02, load + 0.02, load);

    const std::string& name = shown[kY];
    if (name.rfind("Y ", 0) == 0) {
        // No target: the body's own place.
        const char* axes[3] = {"x", "y", "z"};
        const int ids[3] = {kX, kY, kZ};
        for (int k = 0; k < 3; ++k)
            check(axes[k], shown[ids[k]], std::trunc(body.c[k]) - 1, std::trunc(body.c[k]) + 1, body.c[k]);
    } else {
        // The target named, its distance (lengths come from the table root,
        // at most 0.2 % short) and its altitude.
        Body target;
        if (!find_body(log, name, &target)) {
            std::printf("target    shown \"%s\", no such body in the mission  <-- differs\n", name.c_str());
            ++failures;
        } else {
            double squared = 0;
            for (int k = 0; k < 3; ++k) squared += (target.c[k] - body.c[k]) * (target.c[k] - body.c[k]);
            const double distance = std::sqrt(squared);
            std::printf("target    shown \"%s\" / \"%s\"\n", shown[kX].c_str(), name.c_str());
            check("distance", shown[kZ], std::floor(distance * 0.997) - 1, distance + 1, distance);
            check("its alt", shown[kTime], std::trunc(target.c[1]) - 1, std::trunc(target.c[1]) + 1, target.c[1]);
        }
        if (shown[kX].empty()) {
            std::printf("target    without its object's name  <-- differs\n");
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
