// The topography controller and the topography file.
#include <new>

#include "terrain/ozTopo.h"

namespace {
const char kHeader[] = "inc\\ozTopo";
}

// ---- the topography file ----

ozResult ozTopography::scan(ozHandle& handle) {
    bool has_field = false, has_heights = false;
    while (handle.read() == oz_ok) {
        const char* line = ozHandle::line_buffer();
        const ozResult r = field.try_scan(line);
        if (r == oz_ok) has_field = true;
        if (r != oz_unknown) continue;
        if (water_line.try_scan(line) != oz_unknown) continue;
        if (texture_division.try_scan(line) != oz_unknown) continue;
        if (texture_name.try_scan(line) != oz_unknown) continue;
        if (center.try_scan(line) != oz_unknown) continue;
        // The array reads its own element lines; a second array is refused
        // and its element lines then fall through as unknown lines.
        if (heights.match(line) == oz_ok && heights.scan(handle) == oz_ok) has_heights = true;
    }
    // Missing records keep their defaults: without the list the ground
    // stands at the base altitude wherever no file read covers it. The
    // author reads which file lacks what.
    if (!has_field) report_errorf(kHeader, __LINE__, "地形データのファイル(%s)にfield:の行がありません", handle.text());
    if (!has_heights)
        report_errorf(kHeader, __LINE__,
                      "地形データのファイル(%s)にtopography_array:の高さファイルの一覧がないか欠けています",
                      handle.text());
    return oz_ok;
}

// ---- the controller ----

ozTopographyControll::~ozTopographyControll() {
    if (topography_) report_error(kHeader, __LINE__, "ozTopographyの開放不良");
}

ozResult ozTopographyControll::setup(ozHandle& handle, const ozPosition* viewer, ozObjectLink* objects,
                                     ozGeometrys* geometries, ozTextureLink* textures) {
    if (topography_) {
        report_error(kHeader, __LINE__, "ozTopographyControll::setup():多重取得");
        return oz_ng;
    }
    topography_ = new (std::nothrow) ozTopography;
    if (!topography_) return oz_ng;
    topography_->scan(handle);
    return topography_->setup(viewer, objects, geometries, textures);
}

ozResult ozTopographyControll::update(const ozPosition* position) {
    if (!topography_) return oz_ok;
    return topography_->exec(position);
}

ozResult ozTopographyControll::release() {
    if (!topography_) return oz_ok;
    topography_->release();
    delete topography_;
    topography_ = nullptr;
    return oz_ok;
}
